// The picture on a surface of its own: a subsurface of the main window's, over the
// drawing screen, with buffers of our own. Through Qt's backing store each picture
// would be a commit of the whole window, and where the compositor holds the buffer it
// shows until the next one comes (as one that renders in software does), Qt copies
// the whole window into its other buffer first, at every frame. Here each buffer
// takes only the changes it has not had yet: those of this frame, and of the frames
// shown from the other buffers since it was last shown.
//
// The subsurface takes no input (pointer events go to the window beneath it) and is
// desynchronised, so its commits show at once. Where the compositor offers no
// subsurfaces or shared memory, or the window is scaled, the picture goes through
// Qt's backing store as on other platforms.
#include <sys/mman.h>
#include <unistd.h>

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <cstring>

#include "frontends/qt/wayland/wayland.h"

namespace toolkit::qt {

namespace {

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto& picture = *static_cast<WaylandPicture*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        picture.compositor =
            static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
        picture.subcompositor =
            static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        picture.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
}

void globalRemoved(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemoved};

void released(void* data, wl_buffer*)
{
    static_cast<WaylandPicture::Buffer*>(data)->busy = false;
}

const wl_buffer_listener bufferListener = {released};

void dropBuffers(WaylandPicture& picture)
{
    for (WaylandPicture::Buffer& buffer : picture.buffers) {
        if (buffer.buffer != nullptr) {
            wl_buffer_destroy(buffer.buffer);
        }
        buffer = WaylandPicture::Buffer{};
    }
    if (picture.pixels != nullptr) {
        munmap(picture.pixels, picture.bytes);
    }
    picture.pixels = nullptr;
    picture.bytes = 0;
    picture.size = QSize();
}

// Buffers of the picture's size in one piece of shared memory, every one of them
// still to be written whole.
bool makeBuffers(WaylandPicture& picture, QSize size)
{
    dropBuffers(picture);
    const int stride = size.width() * 4;
    const std::size_t each = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height());
    const std::size_t bytes = each * picture.buffers.size();
    const int file = memfd_create("lumvexor-picture", MFD_CLOEXEC);
    if (file < 0 || ftruncate(file, static_cast<off_t>(bytes)) != 0) {
        if (file >= 0) {
            close(file);
        }
        return false;
    }
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (pixels == MAP_FAILED) {
        close(file);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(picture.shm, file, static_cast<std::int32_t>(bytes));
    close(file);
    picture.pixels = pixels;
    picture.bytes = bytes;
    picture.size = size;
    for (std::size_t k = 0; k < picture.buffers.size(); ++k) {
        WaylandPicture::Buffer& buffer = picture.buffers[k];
        buffer.buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(k * each), size.width(),
                                                  size.height(), stride, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffer.buffer, &bufferListener, &buffer);
        buffer.pixels = static_cast<std::uint8_t*>(pixels) + k * each;
        buffer.unwritten = QRegion(0, 0, size.width(), size.height());
    }
    wl_shm_pool_destroy(pool);
    return true;
}

void dropSurface(WaylandPicture& picture)
{
    if (picture.subsurface != nullptr) {
        wl_subsurface_destroy(picture.subsurface);
    }
    if (picture.surface != nullptr) {
        wl_surface_destroy(picture.surface);
    }
    picture.subsurface = nullptr;
    picture.surface = nullptr;
    picture.parent = nullptr;
    picture.placed.reset();
    // A new surface shows nothing: every buffer is written whole before it is shown.
    for (WaylandPicture::Buffer& buffer : picture.buffers) {
        buffer.unwritten = QRegion(0, 0, picture.size.width(), picture.size.height());
    }
}

} // namespace

void openPicture(WaylandPicture& picture, wl_display* display, wl_event_queue* queue)
{
    auto* onQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(onQueue), queue);
    wl_registry* registry = wl_display_get_registry(onQueue);
    wl_registry_add_listener(registry, &registryListener, &picture);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(onQueue);
}

void closePicture(WaylandPicture& picture)
{
    dropSurface(picture);
    dropBuffers(picture);
    if (picture.compositor != nullptr) {
        wl_compositor_destroy(picture.compositor);
    }
    if (picture.subcompositor != nullptr) {
        wl_subcompositor_destroy(picture.subcompositor);
    }
    if (picture.shm != nullptr) {
        wl_shm_destroy(picture.shm);
    }
    picture = WaylandPicture{};
}

wl_surface* followParent(WaylandPicture& picture, wl_surface* parent, const QWindow& window)
{
    if (picture.compositor == nullptr || picture.subcompositor == nullptr || picture.shm == nullptr ||
        parent == nullptr || window.devicePixelRatio() != 1) {
        dropSurface(picture);
        return nullptr;
    }
    if (parent == picture.parent) {
        return picture.surface;
    }
    dropSurface(picture);
    picture.surface = wl_compositor_create_surface(picture.compositor);
    picture.subsurface = wl_subcompositor_get_subsurface(picture.subcompositor, picture.surface, parent);
    wl_subsurface_set_desync(picture.subsurface);
    wl_region* nowhere = wl_compositor_create_region(picture.compositor);
    wl_surface_set_input_region(picture.surface, nowhere);
    wl_region_destroy(nowhere);
    picture.parent = parent;
    return picture.surface;
}

bool putPicture(WaylandPicture& picture, wl_surface* parentOnQueue, const QWidget& screen, const QImage& shown,
                const QRegion& changes)
{
    if (picture.surface == nullptr || shown.format() != QImage::Format_RGB32) {
        return false;
    }
    if (shown.size() != picture.size && !makeBuffers(picture, shown.size())) {
        return false;
    }
    // Over the drawing screen: where it lies in the window, within the window's surface
    // (which holds the decorations too where Qt draws them). The place is the parent
    // surface's to apply, at its next commit.
    const QWindow& window = *screen.window()->windowHandle();
    const QPoint place = screen.mapTo(screen.window(), QPoint(0, 0)) +
                         QPoint(window.frameMargins().left(), window.frameMargins().top());
    if (picture.placed != place) {
        wl_subsurface_set_position(picture.subsurface, place.x(), place.y());
        wl_surface_commit(parentOnQueue);
        picture.placed = place;
    }
    WaylandPicture::Buffer* free = nullptr;
    for (WaylandPicture::Buffer& buffer : picture.buffers) {
        if (!buffer.busy && free == nullptr) {
            free = &buffer;
        }
        buffer.unwritten += changes;
    }
    if (free == nullptr) {
        return true; // every buffer held: the changes wait for a later frame
    }
    const int stride = picture.size.width() * 4;
    for (const QRect& area : free->unwritten) {
        for (int row = area.top(); row <= area.bottom(); ++row) {
            std::memcpy(free->pixels + static_cast<std::ptrdiff_t>(row) * stride + area.left() * 4,
                        shown.constScanLine(row) + area.left() * 4, static_cast<std::size_t>(area.width()) * 4);
        }
    }
    // Damaged: all that was written, which on a new surface is the whole picture.
    wl_surface_attach(picture.surface, free->buffer, 0, 0);
    for (const QRect& area : free->unwritten) {
        wl_surface_damage(picture.surface, area.x(), area.y(), area.width(), area.height());
    }
    free->unwritten = QRegion();
    wl_surface_commit(picture.surface);
    free->busy = true;
    return true;
}

} // namespace toolkit::qt
