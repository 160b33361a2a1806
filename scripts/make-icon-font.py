#!/usr/bin/python3
"""Builds assets/fonts/TarvoIcons.ttf, the program's own icon font.

The program draws every icon as one character of an icon font at the code points of the MDL2
character set. Linux has no such font, so this script copies fitting glyphs of a free icon set to
those code points.

Icon set: Material Icons from the Debian package fonts-material-design-icons-iconfont
(Copyright 2014-2020 Material Design Authors, 2019-2022 Jossef Harush; Apache License 2.0).
The licence and attribution travel with the font in assets/fonts/LICENSE-TarvoIcons.txt.

Run by hand (the build does not run it; the generated font is committed):
    apt-get install python3-fontforge fonts-material-design-icons-iconfont
    /usr/bin/python3 scripts/make-icon-font.py
The output is the same on every run.
"""

import os
import re
import sys

import fontforge
import psMat

SET_FONT = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
# The package's name -> code point map, so that the table below can name the icons.
SET_NAMES = "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "fonts", "TarvoIcons.ttf")

# Program code point -> icon of the set. Both warning code points (MDL2 and Fluent) are present.
GLYPHS = {
    0xE711: "close",             # stop loading, close
    0xE712: "more_horiz",        # menu "more"
    0xE713: "settings",          # settings
    0xE71B: "link",              # copy link address
    0xE728: "bookmarks",         # favourites bar on/off
    0xE72A: "arrow_forward",     # forward
    0xE72B: "arrow_back",        # back
    0xE72C: "refresh",           # reload
    0xE72E: "lock",              # secure connection
    0xE734: "star_border",       # not a favourite
    0xE735: "star",              # favourite
    0xE737: "web_asset",         # title bar on/off
    0xE749: "print",             # print
    0xE75B: "call_to_action",    # status bar on/off
    0xE76C: "chevron_right",     # submenu arrow
    0xE774: "language",          # globe: default page icon
    0xE77F: "content_paste",     # paste
    0xE78A: "view_week",         # tab widths
    0xE78B: "open_in_new",       # new window
    0xE78C: "save_alt",          # save page source
    0xE792: "save",              # save as
    0xE7B5: "new_releases",      # new version
    0xE7BA: "warning_amber",     # warning
    0xE805: "logout",            # exit
    0xE81C: "history",           # history
    0xE896: "download",          # downloads
    0xE8A3: "zoom_in",           # zoom
    0xE8B3: "select_all",        # select all
    0xE8BC: "display_settings",  # view settings
    0xE8C6: "content_cut",       # cut
    0xE8C8: "content_copy",      # copy
    0xE8D7: "vpn_key",           # saved passwords (key)
    0xE946: "info_outline",      # information
    0xE948: "add",               # zoom in (plus)
    0xE949: "remove",            # zoom out (minus)
    0xE9A6: "fullscreen",        # full screen
    0xE9CE: "help_outline",      # help and feedback
    0xEA35: "code",              # page source
    0xEA86: "extension",         # puzzle piece: plugins
    0xEC24: "tips_and_updates",  # news and tips
    0xED14: "qr_code_2",         # QR code
    0xED15: "feedback",          # feedback
    0xF2B7: "translate",         # translate
    0xF407: "tab",               # new tab
    0xF413: "add_link",          # copy image address
    0xF736: "warning_amber",     # warning (Fluent code point)
}

EM = 512
# Every glyph is scaled by the same factor (the set's 20/24 live area then fills about 0.92 em), so
# icons keep their relative sizes; none may grow past MAX_EXTENT. Each is then centred in the em.
SCALE = 1.1
MAX_EXTENT = 0.94 * EM
# head.created/modified come from here; a fixed value keeps the output byte-identical.
BUILD_EPOCH = "1704067200"


def load_names():
    with open(SET_NAMES, encoding="utf-8") as f:
        return {m.group(1): int(m.group(2), 16)
                for m in re.finditer(r'^\s*"([a-z0-9_]+)":\s*([0-9a-f]+),', f.read(), re.M)}


def place(glyph):
    x0, y0, x1, y1 = glyph.boundingBox()
    scale = min(SCALE, MAX_EXTENT / max(x1 - x0, y1 - y0))
    glyph.transform(psMat.scale(scale))
    x0, y0, x1, y1 = glyph.boundingBox()
    glyph.transform(psMat.translate(EM / 2 - (x0 + x1) / 2, EM / 2 - (y0 + y1) / 2))
    glyph.round()
    glyph.width = EM


def main():
    os.environ["SOURCE_DATE_EPOCH"] = BUILD_EPOCH
    names = load_names()
    source = fontforge.open(SET_FONT)
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.em = EM
    font.ascent = EM  # like the MDL2 fonts: the em box sits on the baseline, so the centre is EM/2
    font.descent = 0
    font.fontname = "TarvoIcons-Regular"
    font.familyname = "Tarvo Icons"
    font.fullname = "Tarvo Icons"
    font.weight = "Regular"
    font.version = "1.0"
    font.copyright = ("Icons: Material Icons, Copyright 2014-2020 Material Design Authors, "
                      "2019-2022 Jossef Harush. Apache License 2.0.")
    font.appendSFNTName("English (US)", "UniqueID", "Tarvo Icons 1.0")
    font.appendSFNTName("English (US)", "License", "Apache License, Version 2.0")
    font.os2_vendor = "TRVO"
    for attr in ("os2_winascent", "os2_typoascent", "hhea_ascent"):
        setattr(font, attr, EM)
    for attr in ("os2_windescent", "os2_typodescent", "hhea_descent", "os2_typolinegap", "hhea_linegap"):
        setattr(font, attr, 0)
    for attr in ("os2_winascent_add", "os2_windescent_add", "os2_typoascent_add", "os2_typodescent_add",
                 "hhea_ascent_add", "hhea_descent_add"):
        setattr(font, attr, False)

    font.createChar(-1, ".notdef").width = EM
    for code, name in sorted(GLYPHS.items()):
        if name not in names:
            sys.exit(f"icon {name!r} is not in {SET_NAMES}")
        src = source[names[name]]
        if src.foreground.isEmpty():
            sys.exit(f"icon {name!r} has no outline in {SET_FONT}")
        glyph = font.createChar(code, f"uni{code:04X}")
        glyph.foreground = src.foreground
        place(glyph)

    font.generate(os.path.normpath(OUTPUT), flags=("no-FFTM-table", "omit-instructions"))
    print(f"wrote {os.path.normpath(OUTPUT)} ({len(GLYPHS)} glyphs)")


if __name__ == "__main__":
    main()
