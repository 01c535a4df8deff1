"""Small helpers that write the screen drawing as SVG with layer groups.

A layer is a <g> with an inkscape:label (its name in the layer list) and
data-lw (its parameter string); a <rect data-frame> inside it is its
rectangle. Everything else inside the group is the layer's own picture.
Coordinates are points of the drawing; keep them whole (8-point grid).
"""

from xml.sax.saxutils import escape, quoteattr

# The palette (see SCREEN-DESIGN.md).
BG = "#121417"
PANEL = "#1B1E23"
EDGE = "#2A2F37"
RAISED = "#262A31"
RAISED_HI = "#323741"
TEXT = "#E8EAED"
TEXT2 = "#9AA0A6"
ACCENT = {
    "natural": "#FFB547",
    "breath": "#4FD1E8",
    "robot": "#FF4B3E",
    "designer": "#A98BFF",
    "test": "#5BE37D",
}
LABEL_FONT = "Inter"
LENS_FONT = "B612"


class Svg:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.parts = []
        self.defs = []
        self.depth = 0
        self.next_id = 0
        # Texts written straight onto the root go into a "Labels" layer of
        # their own, cut to their extent, not into a full-screen image.
        self.root_texts = []

    def uid(self, prefix="g"):
        self.next_id += 1
        return "%s%d" % (prefix, self.next_id)

    def add(self, s):
        self.parts.append("  " * (self.depth + 1) + s)

    def define(self, s):
        self.defs.append("    " + s)

    def open(self, name, params="", frame=None, tag=None, alpha=None, visible=True, cut=False):
        attrs = ['id=%s' % quoteattr(self.uid("L")), 'inkscape:label=%s' % quoteattr(name),
                 'inkscape:groupmode="layer"' if self.depth == 0 else ""]
        if params:
            attrs.append("data-lw=%s" % quoteattr(params))
        if tag is not None:
            attrs.append("data-tag=%s" % quoteattr(str(tag)))
        if alpha is not None:
            attrs.append('data-alpha="%g"' % alpha)
        if not visible:
            attrs.append('data-visible="0"')
        if cut:
            # Nothing looks this layer up: the exporter may keep its sparse
            # drawing as pieces cut to the ink.
            attrs.append('data-cut="1"')
        self.add("<g %s>" % " ".join(a for a in attrs if a))
        self.depth += 1
        if frame:
            x, y, w, h = frame
            self.add('<rect data-frame="" x="%g" y="%g" width="%g" height="%g" fill="none"/>' % (x, y, w, h))

    def close(self):
        self.depth -= 1
        self.add("</g>")

    def flush_root_texts(self):
        if self.root_texts:
            self.open("Labels", cut=True)
            self.parts.extend(self.root_texts)
            self.close()
            self.root_texts = []

    def layer(self, name, params="", frame=None, **kw):
        """A layer with nothing of its own inside (a frame only)."""
        self.open(name, params, frame, **kw)
        self.close()

    # ---- drawing primitives -------------------------------------------------

    def rect(self, x, y, w, h, fill, rx=0, stroke=None, sw=1, opacity=None):
        s = '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"' % (x, y, w, h, rx, fill)
        if stroke:
            s += ' stroke="%s" stroke-width="%g"' % (stroke, sw)
        if opacity is not None:
            s += ' opacity="%g"' % opacity
        self.add(s + "/>")

    def circle(self, cx, cy, r, fill, stroke=None, sw=1, opacity=None):
        s = '<circle cx="%g" cy="%g" r="%g" fill="%s"' % (cx, cy, r, fill)
        if stroke:
            s += ' stroke="%s" stroke-width="%g"' % (stroke, sw)
        if opacity is not None:
            s += ' opacity="%g"' % opacity
        self.add(s + "/>")

    def path(self, d, fill="none", stroke=None, sw=1, opacity=None, cap="round"):
        s = '<path d="%s" fill="%s"' % (d, fill)
        if stroke:
            s += ' stroke="%s" stroke-width="%g" stroke-linecap="%s"' % (stroke, sw, cap)
        if opacity is not None:
            s += ' opacity="%g"' % opacity
        self.add(s + "/>")

    def text(self, x, y, s, size=11, fill=TEXT2, anchor="middle", weight=600, font=LABEL_FONT, spacing=0.6):
        add = self.add
        if self.depth == 1:
            add = lambda t: self.root_texts.append("    " + t)
        add('<text x="%g" y="%g" font-family="%s" font-size="%g" font-weight="%d" fill="%s" '
                 'text-anchor="%s" letter-spacing="%g">%s</text>'
                 % (x, y, font, size, weight, fill, anchor, spacing, escape(s)))

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1):
        gid = self.uid("lg")
        st = "".join('<stop offset="%g" stop-color="%s" stop-opacity="%g"/>' % s for s in stops)
        self.define('<linearGradient id="%s" x1="%g" y1="%g" x2="%g" y2="%g">%s</linearGradient>'
                    % (gid, x1, y1, x2, y2, st))
        return "url(#%s)" % gid

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
        gid = self.uid("rg")
        st = "".join('<stop offset="%g" stop-color="%s" stop-opacity="%g"/>' % s for s in stops)
        self.define('<radialGradient id="%s" cx="%g" cy="%g" r="%g" fx="%g" fy="%g">%s</radialGradient>'
                    % (gid, cx, cy, r, cx if fx is None else fx, cy if fy is None else fy, st))
        return "url(#%s)" % gid

    def write(self, path):
        head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<!-- Generated by make_screen.py; edit freely in Inkscape, but the long rows\n'
                '     (keys, registers, equalizer) are rewritten when the script runs again. -->\n'
                '<svg xmlns="http://www.w3.org/2000/svg" '
                'xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" '
                'width="%d" height="%d" viewBox="0 0 %d %d">\n' % (self.width, self.height, self.width, self.height))
        body = "<defs>\n" + "\n".join(self.defs) + "\n  </defs>\n"
        with open(path, "w", encoding="utf-8") as f:
            f.write(head + "  " + body + "\n".join(self.parts) + "\n</svg>\n")
