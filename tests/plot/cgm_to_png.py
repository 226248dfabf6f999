#!/usr/bin/python3
"""Render a binary CGM file to PNG through the office suite's CGM import.

    /usr/bin/python3 tests/plot/cgm_to_png.py FILE.cgm OUT.png [--width=PIXELS]
        [--upright]

For looking at a metafile by eye (install the reader with ./run setup-viewers).
The page is fitted to the picture: its size becomes the bounding box of
everything imported, plus a small margin, before the page is exported.

The import of this reader (version 7.4) refuses every metafile that holds a
CHARACTER ORIENTATION other than upright, and draws text of the vertical
alignment "half" away from its point. With --upright a copy of the file is
rendered in which every CHARACTER ORIENTATION is upright and "half" is
written as "top" with the TEXT point moved up by half the character height;
nothing else changes, so the picture shows everything but the turn of the
vertical titles. Without it a file with turned text fails with a message
that says so.
"""
import os
import struct
import subprocess
import sys
import tempfile
import time


def elements(data):
    """Yields (offset, class, id, header length, parameter bytes)."""
    pos = 0
    while pos + 2 <= len(data):
        head = struct.unpack(">H", data[pos:pos + 2])[0]
        clss, ident, length = head >> 12, (head >> 5) & 0x7F, head & 0x1F
        start = pos + 2
        params = b""
        if length == 31:
            more = True
            while more:
                word = struct.unpack(">H", data[start:start + 2])[0]
                more, part = word & 0x8000, word & 0x7FFF
                params += data[start + 2:start + 2 + part]
                start += 2 + part
        else:
            params = data[start:start + length]
            start += length
        if len(params) % 2:
            start += 1
        yield pos, clss, ident, start - pos, params
        pos = start


def upright(data):
    """A copy for this reader: every CHARACTER ORIENTATION upright, and the
    vertical alignment "half", which the reader places wrongly, written as
    "top" with each TEXT point moved up by half the character height, which
    places horizontal text the same way ("top" is the one vertical alignment
    the reader places right). Returns the copy and the number of elements
    changed."""
    out = bytearray(data)
    changed = 0
    height = 194  # CHARACTER HEIGHT until the metafile sets one
    half = False
    for pos, clss, ident, size, params in elements(data):
        if clss == 5 and ident == 15 and size == 4:
            height = struct.unpack(">h", params)[0]
        elif clss == 5 and ident == 16 and size == 10:
            ux, uy, bx, by = struct.unpack(">4h", params)
            if ux != 0 or by != 0 or uy <= 0 or bx <= 0:
                up = int(round((ux * ux + uy * uy) ** 0.5))
                base = int(round((bx * bx + by * by) ** 0.5))
                out[pos + 2:pos + 10] = struct.pack(">4h", 0, up, base, 0)
                changed += 1
        elif clss == 5 and ident == 18 and size == 14:
            horiz, vert = struct.unpack(">2h", params[:4])
            half = vert == 3
            if half:
                out[pos + 4:pos + 6] = struct.pack(">h", 1)
                changed += 1
        elif clss == 4 and ident == 4 and half:
            head = 4 if (struct.unpack(">H", data[pos:pos + 2])[0] & 0x1F) == 31 else 2
            y = struct.unpack(">h", data[pos + head + 2:pos + head + 4])[0]
            out[pos + head + 2:pos + head + 4] = struct.pack(">h", y + height // 2)
    return bytes(out), changed


def has_turned_text(data):
    for _, clss, ident, size, params in elements(data):
        if clss == 5 and ident == 16 and size == 10:
            ux, uy, bx, by = struct.unpack(">4h", params)
            if ux != 0 or by != 0 or uy <= 0 or bx <= 0:
                return True
    return False


def render(cgm, png, width):
    import uno
    from com.sun.star.awt import Point, Size
    from com.sun.star.beans import PropertyValue

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    work = tempfile.mkdtemp(prefix="cgmview_")
    pipe = "cgmview%d" % os.getpid()
    office = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo",
         "-env:UserInstallation=" + uno.systemPathToFileUrl(work),
         "--accept=pipe,name=%s;urp;" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        ctx = None
        for _ in range(120):
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.5)
        if ctx is None:
            raise RuntimeError("the office suite did not start")
        smgr = ctx.ServiceManager
        desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(os.path.abspath(cgm)), "_blank", 0,
            (prop("Hidden", True), prop("FilterName", "CGM - Computer Graphics Metafile")))
        if doc is None:
            raise RuntimeError("the CGM import refused %s" % cgm)
        page = doc.getDrawPages().getByIndex(0)
        shapes = [page.getByIndex(i) for i in range(page.getCount())]
        # The import adds the empty placeholders of an Impress page; keep
        # only what came from the metafile.
        for s in shapes:
            if s.getShapeType().startswith("com.sun.star.presentation."):
                page.remove(s)
        shapes = [page.getByIndex(i) for i in range(page.getCount())]
        if not shapes:
            raise RuntimeError("the CGM import found nothing to draw in %s" % cgm)
        left = min(s.getPosition().X for s in shapes)
        top = min(s.getPosition().Y for s in shapes)
        right = max(s.getPosition().X + s.getSize().Width for s in shapes)
        bottom = max(s.getPosition().Y + s.getSize().Height for s in shapes)
        margin = max(right - left, bottom - top) // 50
        for s in shapes:
            p = s.getPosition()
            s.setPosition(Point(p.X - left + margin, p.Y - top + margin))
        page.BorderLeft = page.BorderRight = page.BorderTop = page.BorderBottom = 0
        page.Width = right - left + 2 * margin
        page.Height = bottom - top + 2 * margin
        height = int(width * page.Height / page.Width)
        exporter = smgr.createInstanceWithContext("com.sun.star.drawing.GraphicExportFilter", ctx)
        exporter.setSourceDocument(page)
        exporter.filter((
            prop("URL", uno.systemPathToFileUrl(os.path.abspath(png))),
            prop("MediaType", "image/png"),
            prop("FilterData", uno.Any("[]com.sun.star.beans.PropertyValue", (
                prop("PixelWidth", width), prop("PixelHeight", height)))),
        ))
        doc.close(True)
        return len(shapes)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            office.kill()
        subprocess.run(["rm", "-rf", work])


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    opts = [a for a in argv if a.startswith("--")]
    if len(args) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    width = 1280
    turn = False
    for o in opts:
        if o.startswith("--width="):
            width = int(o.split("=", 1)[1])
        elif o == "--upright":
            turn = True
        else:
            print("unknown option " + o, file=sys.stderr)
            return 2
    cgm, png = args
    with open(cgm, "rb") as f:
        data = f.read()
    if turn or has_turned_text(data):
        if not turn:
            print("%s holds turned text, which this reader's CGM import refuses; "
                  "--upright renders it with upright text" % cgm, file=sys.stderr)
            return 1
        data, turned = upright(data)
        fd, copy = tempfile.mkstemp(suffix=".cgm")
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        print("%d CHARACTER ORIENTATION and TEXT ALIGNMENT elements changed for the reader" % turned)
        cgm = copy
    try:
        n = render(cgm, png, width)
    except RuntimeError as e:
        print(e, file=sys.stderr)
        return 1
    finally:
        if cgm != args[0]:
            os.remove(cgm)
    print("%s: %d shapes" % (png, n))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
