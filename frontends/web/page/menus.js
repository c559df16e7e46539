// The menu bar that the page draws from the shell's table: menus, a sub-menu and
// items by mouse, by touch and by keyboard (F10 or Alt+Shift and a menu's letter, the
// arrows, Enter, Escape). A chosen item goes to the module's queue, but for the file
// requester's, which opens the page's chooser first (files.js).

var LibraryPageMenus = {
  $PageMenus__deps: ['$PageCanvas', '$PageFiles', '$PageKeys'],
  $PageMenus: {
    menus: [], // { title, list, mnemonic } of each menu on the bar
    lists: [], // by the menu bar's entries: the list of a menu or sub-menu, null for the others
    open: -1,  // the open menu's index, or -1
    watching: false,

    clear: function () {
      document.getElementById('menus').textContent = '';
      PageMenus.menus = [];
      PageMenus.lists = [];
      if (!PageMenus.watching) {
        PageMenus.watching = true;
        // A click outside the menu bar closes the menus, whatever it falls on.
        window.addEventListener('pointerdown', function (event) {
          var inMenuBar = event.target.closest && event.target.closest('#menubar');
          if (PageMenus.open >= 0 && !inMenuBar) PageMenus.closeMenus();
        });
      }
    },

    element: function (tag, className, role) {
      var element = document.createElement(tag);
      if (className) element.className = className;
      if (role) element.setAttribute('role', role);
      return element;
    },

    // A label's text, its mnemonic underlined.
    showLabel: function (label, into) {
      if (label.before) into.appendChild(document.createTextNode(label.before));
      if (label.mnemonic) {
        var letter = PageMenus.element('u');
        letter.textContent = label.mnemonic;
        into.appendChild(letter);
      }
      if (label.after) into.appendChild(document.createTextNode(label.after));
    },

    // The entries of a list that can take the highlight.
    entries: function (list) {
      return Array.prototype.filter.call(list.children, function (child) {
        return child.classList.contains('item');
      });
    },

    highlight: function (list, item) {
      PageMenus.entries(list).forEach(function (other) {
        other.classList.toggle('highlighted', other === item);
        if (other !== item && other.subList) PageMenus.closeSubMenu(other);
      });
    },

    highlighted: function (list) {
      return PageMenus.entries(list).find(function (item) { return item.classList.contains('highlighted'); });
    },

    // Beside its item, moved up as far as it must to stay within the page, as a
    // desktop's menus stay on the screen.
    openSubMenu: function (item, highlightFirst) {
      var list = item.subList;
      list.style.top = '';
      list.hidden = false;
      var box = list.getBoundingClientRect();
      var over = box.bottom - window.innerHeight;
      if (over > 0) list.style.top = (list.offsetTop - Math.min(over, box.top)) + 'px';
      item.setAttribute('aria-expanded', 'true');
      if (highlightFirst) PageMenus.highlight(item.subList, PageMenus.entries(item.subList)[0]);
    },

    closeSubMenu: function (item) {
      item.subList.hidden = true;
      item.setAttribute('aria-expanded', 'false');
      PageMenus.highlight(item.subList, null);
    },

    openMenu: function (index, highlightFirst) {
      PageMenus.closeMenus(true);
      var menu = PageMenus.menus[index];
      PageMenus.open = index;
      menu.list.hidden = false;
      menu.title.classList.add('open');
      menu.title.setAttribute('aria-expanded', 'true');
      if (highlightFirst) PageMenus.highlight(menu.list, PageMenus.entries(menu.list)[0]);
      PageKeys.giveKeys();
    },

    closeMenus: function (keepKeys) {
      PageMenus.menus.forEach(function (menu) {
        menu.list.hidden = true;
        menu.title.classList.remove('open');
        menu.title.setAttribute('aria-expanded', 'false');
        PageMenus.highlight(menu.list, null);
      });
      PageMenus.open = -1;
      if (!keepKeys) PageKeys.giveKeys();
    },

    choose: function (item) {
      if (item.subList) {
        PageMenus.openSubMenu(item, true);
        return;
      }
      PageMenus.closeMenus();
      if (PageCanvas.ended) return;
      if (item.itemId === PageFiles.requesterItem) {
        PageFiles.openChooser();
      } else {
        _lumvexor_menuChosen(item.itemId);
      }
    },

    // The open menu, or its open sub-menu: where the arrow keys move.
    activeList: function () {
      var list = PageMenus.menus[PageMenus.open].list;
      var item = PageMenus.highlighted(list);
      if (item && item.subList && !item.subList.hidden && PageMenus.highlighted(item.subList)) return item.subList;
      return list;
    },

    // The keys of an open menu; true when the key was the menu's.
    menuKey: function (event) {
      if (PageMenus.open < 0) return false;
      var list = PageMenus.activeList();
      var items = PageMenus.entries(list);
      var current = PageMenus.highlighted(list);
      var at = items.indexOf(current);
      var inSubMenu = list !== PageMenus.menus[PageMenus.open].list;
      var count = PageMenus.menus.length;
      switch (event.key) {
        case 'ArrowDown': PageMenus.highlight(list, items[(at + 1) % items.length]); break;
        case 'ArrowUp': PageMenus.highlight(list, items[at <= 0 ? items.length - 1 : at - 1]); break;
        case 'Home': PageMenus.highlight(list, items[0]); break;
        case 'End': PageMenus.highlight(list, items[items.length - 1]); break;
        case 'ArrowRight':
          if (current && current.subList) PageMenus.openSubMenu(current, true);
          else PageMenus.openMenu((PageMenus.open + 1) % count, true);
          break;
        case 'ArrowLeft':
          if (inSubMenu) PageMenus.closeSubMenu(PageMenus.highlighted(PageMenus.menus[PageMenus.open].list));
          else PageMenus.openMenu((PageMenus.open + count - 1) % count, true);
          break;
        case 'Enter': case ' ':
          if (current) PageMenus.choose(current);
          break;
        case 'Escape':
          if (inSubMenu) PageMenus.closeSubMenu(PageMenus.highlighted(PageMenus.menus[PageMenus.open].list));
          else PageMenus.closeMenus();
          break;
        case 'F10': PageMenus.closeMenus(); break;
        default: break; // every other key is the menu's too, and does nothing
      }
      event.preventDefault();
      return true;
    },

    // The page's own way into the menus, as Alt alone is the browser's: F10 opens the
    // first menu, Alt+Shift with a menu's underlined letter opens that one.
    menuShortcut: function (event) {
      if (PageCanvas.ended || PageMenus.menus.length === 0) return false;
      if (event.key === 'F10' && !event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
        PageMenus.openMenu(0, true);
        event.preventDefault();
        return true;
      }
      if (event.altKey && event.shiftKey && !event.ctrlKey && !event.metaKey && /^Key[A-Z]$/.test(event.code)) {
        var letter = event.code.slice(3);
        var index = PageMenus.menus.findIndex(function (menu) { return menu.mnemonic === letter; });
        if (index >= 0) {
          PageMenus.openMenu(index, true);
          event.preventDefault();
          return true;
        }
      }
      return false;
    },

    addItem: function (list, label, itemId) {
      var item = PageMenus.element('div', 'item', 'menuitem');
      PageMenus.showLabel(label, item);
      item.itemId = itemId;
      item.addEventListener('mouseenter', function () {
        PageMenus.highlight(item.parentElement, item);
        if (item.subList) PageMenus.openSubMenu(item, false);
      });
      item.addEventListener('click', function (event) {
        event.stopPropagation();
        PageMenus.choose(item);
      });
      list.appendChild(item);
      return item;
    },

    addMenu: function (label) {
      var menu = PageMenus.element('div', 'menu');
      var heading = PageMenus.element('div', 'title', 'menuitem');
      heading.setAttribute('aria-haspopup', 'menu');
      heading.setAttribute('aria-expanded', 'false');
      PageMenus.showLabel(label, heading);
      var list = PageMenus.element('div', 'list', 'menu');
      list.hidden = true;
      menu.appendChild(heading);
      menu.appendChild(list);
      document.getElementById('menus').appendChild(menu);
      var index = PageMenus.menus.length;
      PageMenus.menus.push({ title: heading, list: list, mnemonic: label.mnemonic.toUpperCase() });
      heading.addEventListener('click', function () {
        if (PageMenus.open === index) PageMenus.closeMenus();
        else PageMenus.openMenu(index, false);
      });
      heading.addEventListener('mouseenter', function () {
        if (PageMenus.open >= 0 && PageMenus.open !== index) PageMenus.openMenu(index, false);
      });
      return list;
    },

    addSubMenu: function (into, label) {
      var item = PageMenus.addItem(into, label, -1);
      item.classList.add('has-sub');
      item.setAttribute('aria-haspopup', 'menu');
      item.setAttribute('aria-expanded', 'false');
      var list = PageMenus.element('div', 'list sub', 'menu');
      list.hidden = true;
      item.appendChild(list);
      item.subList = list;
      return list;
    },
  },

  // One entry of the menu bar (kinds: 0 a menu, 1 a sub-menu, 2 an item, 3 a
  // separator), after the menu it goes into.
  lumvexor_page_addMenuEntry: function (kind, parent, itemId, before, mnemonic, after) {
    var label = { before: UTF8ToString(before), mnemonic: UTF8ToString(mnemonic), after: UTF8ToString(after) };
    var into = parent >= 0 ? PageMenus.lists[parent] : null;
    var list = null;
    if (kind === 0) {
      list = PageMenus.addMenu(label);
    } else if (into && kind === 1) {
      list = PageMenus.addSubMenu(into, label);
    } else if (into && kind === 2) {
      PageMenus.addItem(into, label, itemId);
    } else if (into) {
      into.appendChild(PageMenus.element('div', 'separator', 'separator'));
    }
    PageMenus.lists.push(list);
  },
};

autoAddDeps(LibraryPageMenus, '$PageMenus');
mergeInto(LibraryManager.library, LibraryPageMenus);
