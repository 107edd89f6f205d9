# Sourced: wine-env.sh ROOT [null|x11]
# Points Wine and every per-user folder it may touch inside ROOT, pins the
# locale and keeps Wine from offering downloads. ROOT/prefix is the Wine prefix.
# Wine's menu builder is kept off: it starts behind every saved shortcut and
# holds the file open while a test goes on to read or remove it.
_root="$1"; _gfx="${2:-null}"
mkdir -p "$_root/home" "$_root/xdg/data" "$_root/xdg/config" "$_root/xdg/cache" "$_root/xdg/runtime"
chmod 700 "$_root/xdg/runtime"
export WINEPREFIX="$_root/prefix"
export WINEARCH=win64
export HOME="$_root/home"
export XDG_DATA_HOME="$_root/xdg/data"
export XDG_CONFIG_HOME="$_root/xdg/config"
export XDG_CACHE_HOME="$_root/xdg/cache"
export XDG_RUNTIME_DIR="$_root/xdg/runtime"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG="${WINEDEBUG:--all}"
export LC_ALL=C.UTF-8
export LANG=C.UTF-8
export SWEEPORA_GFX="$_gfx"
unset _root _gfx
