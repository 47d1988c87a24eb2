# Sourced by the demo's installers. A real installer would copy files; these only show what they
# would install, in a dialog when there is a desktop to show it on, else on the terminal. They
# never install or change anything.

# show_setup NAME WHAT [ARGUMENT...]: tells what the installer of NAME would install (WHAT, one
# item a line) and the arguments it was started with, so the menu's command line can be checked.
show_setup() {
    name=$1
    what=$2
    shift 2
    args="no arguments"
    if [ $# -gt 0 ]; then
        args=$(printf ' "%s"' "$@")
        args=${args# }
    fi
    title="$name setup"
    text="This would install $name:
$what

Started with: $args
This is the Tavelin demo: nothing was installed or changed."
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        # Both return 1 when the dialog is merely closed; more than that means no dialog came up.
        if command -v zenity >/dev/null 2>&1; then
            zenity --info --no-markup --title="$title" --text="$text" 2>/dev/null
            [ $? -le 1 ] && return 0
        elif command -v kdialog >/dev/null 2>&1; then
            kdialog --title "$title" --msgbox "$text" 2>/dev/null
            [ $? -le 1 ] && return 0
        fi
    fi
    printf '%s\n%s\n' "$title" "$text"
}
