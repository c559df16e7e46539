# The desktops and the sound server that the desktop benchmarks run the emulator on,
# each of its own, started and stopped here (sourced by desktop-frame-cost and
# key-to-tone):
#   x11      Xvfb at 1280 x 1024 with openbox
#   wayland  sway on its headless back end at 60 Hz, every window floating, as the
#            user nobody when run as root (sway will not run as root)
#   pulse    PulseAudio with one null sink, "lumvexor", whose monitor can be recorded;
#            as on a desktop, its threads at real-time priority where the system
#            allows it, and a sink that nothing plays to suspended after 5 s
# Functions: start_desktops NAME..., start_sound_server, start_emulator DESKTOP OUTPUT
# PROGRAM [ARGUMENTS...] (sets emulator to its process id), stop_emulator,
# stop_desktops.

bench_folder=$(mktemp -d "${TMPDIR:-/tmp}/lumvexor-bench.XXXXXX")
bench_pids=()
x11_display=""
wayland_socket=""
sound_server=""
emulator=""

bench_need() {
    local program
    for program in "$@"; do
        command -v "$program" >/dev/null ||
            { echo "$(basename "$0"): needs $program (scripts/setup installs it)" >&2; exit 1; }
    done
}

start_x11() {
    bench_need Xvfb openbox xprop
    # The server picks a free display number and writes it to its standard output.
    Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$bench_folder/display" \
        2>>"$bench_folder/x11.log" &
    bench_pids+=($!)
    for _ in $(seq 150); do
        [[ -s $bench_folder/display ]] && break
        sleep 0.1
    done
    x11_display=:$(tr -d '\n' <"$bench_folder/display")
    [[ $x11_display != ":" ]] || { echo "Xvfb did not start; see $bench_folder/x11.log" >&2; exit 1; }
    DISPLAY=$x11_display openbox --sm-disable 2>>"$bench_folder/x11.log" &
    bench_pids+=($!)
    for _ in $(seq 150); do
        DISPLAY=$x11_display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return
        sleep 0.1
    done
    echo "openbox did not start; see $bench_folder/x11.log" >&2
    exit 1
}

start_wayland() {
    bench_need sway swaymsg
    local runtime=/tmp/lumvexor-bench-sway.$$ as=()
    mkdir -m 0700 "$runtime"
    cat >"$runtime/config" <<'EOF'
output HEADLESS-1 resolution 1280x1024@60Hz position 0 0
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
for_window [title=".*"] floating enable
focus_follows_mouse no
focus_on_window_activation focus
xwayland disable
EOF
    if [[ $(id -u) == 0 ]]; then
        chown -R nobody "$runtime"
        as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime" \
        SWAYSOCK="$runtime/ipc.sock" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_RENDERER=pixman "${as[@]}" sway --config "$runtime/config" 2>>"$bench_folder/wayland.log" &
    bench_pids+=($!)
    wayland_runtime=$runtime
    for _ in $(seq 150); do
        wayland_socket=$(find "$runtime" -maxdepth 1 -name 'wayland-*' ! -name '*.lock' | head -n 1)
        if [[ -n $wayland_socket ]] && SWAYSOCK=$runtime/ipc.sock swaymsg -t get_version >/dev/null 2>&1; then
            return
        fi
        sleep 0.1
    done
    echo "sway did not start; see $bench_folder/wayland.log" >&2
    exit 1
}

start_desktops() {
    for desktop in "$@"; do
        case $desktop in
        x11) start_x11 ;;
        wayland) start_wayland ;;
        *) echo "$(basename "$0"): no desktop '$desktop' (x11, wayland)" >&2; exit 2 ;;
        esac
    done
}

start_sound_server() {
    bench_need pulseaudio pactl
    mkdir -p "$bench_folder/pulse"
    env -i PATH="$PATH" HOME="$bench_folder/pulse" XDG_RUNTIME_DIR="$bench_folder/pulse" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        -L "module-native-protocol-unix socket=$bench_folder/pulse/native auth-anonymous=1" \
        -L "module-null-sink sink_name=lumvexor rate=44100 channels=2" \
        -L "module-suspend-on-idle" 2>>"$bench_folder/pulse.log" &
    sound_server=$!
    bench_pids+=("$sound_server")
    for _ in $(seq 150); do
        PULSE_SERVER=unix:$bench_folder/pulse/native pactl info >/dev/null 2>&1 && return
        sleep 0.1
    done
    echo "PulseAudio did not start; see $bench_folder/pulse.log" >&2
    exit 1
}

# The environment of a program on a desktop, with the sound through OUTPUT: pulse
# (the null sink) or null (OpenAL Soft's null output).
desktop_environment() {
    local desktop=$1 output=$2
    echo "PATH=$PATH"
    echo "HOME=$bench_folder/home"
    mkdir -p -m 0700 "$bench_folder/home" "$bench_folder/runtime"
    echo "XDG_RUNTIME_DIR=$bench_folder/runtime"
    case $desktop in
    x11) echo "DISPLAY=$x11_display" "QT_QPA_PLATFORM=xcb" ;;
    wayland) echo "WAYLAND_DISPLAY=$wayland_socket" "QT_QPA_PLATFORM=wayland" ;;
    esac
    case $output in
    pulse) echo "ALSOFT_DRIVERS=pulse" "PULSE_SERVER=unix:$bench_folder/pulse/native" ;;
    null) echo "ALSOFT_DRIVERS=null" ;;
    esac
}

start_emulator() {
    local desktop=$1 output=$2
    shift 2
    # shellcheck disable=SC2046
    env -i $(desktop_environment "$desktop" "$output") "$@" >>"$bench_folder/emulator.log" 2>&1 &
    emulator=$!
}

stop_emulator() {
    if [[ -n $emulator ]]; then
        kill "$emulator" 2>/dev/null || true
        wait "$emulator" 2>/dev/null || true
    fi
    emulator=""
}

stop_desktops() {
    stop_emulator
    for ((k = ${#bench_pids[@]} - 1; k >= 0; k--)); do
        kill "${bench_pids[k]}" 2>/dev/null || true
        wait "${bench_pids[k]}" 2>/dev/null || true
    done
    bench_pids=()
    [[ -n ${wayland_runtime:-} ]] && rm -rf "$wayland_runtime"
    rm -rf "$bench_folder"
}
