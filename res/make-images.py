#!/usr/bin/env python3
"""Draws Sweepora's icons and writes them as .ico files (16, 32 and 48 pixels,
32-bit with alpha) next to this script:

  sweepora.ico  the application icon: a broom sweeping on a blue tile
  tip.ico       the tip box's light bulb
  step.ico      the marker beside the category being cleaned
  page-*.ico    the main window's page buttons (Main, Tools, Updates)
  options.ico, help.ico  the top bar's Options and Help buttons
  tile-*.ico    the Tools page's six tiles

The buttons and tiles share one look: a rounded tile in a colour of its own,
light at the top and darker below, with a white sign on it.

Plain Python, no imaging library: each shape is a function of a point in the
unit square, and every pixel is the average of 5x5 samples. Run it again after
changing a drawing and commit the .ico files with it.
"""
import math
import os
import struct
import sys

SIZES = (16, 32, 48)
SAMPLES = 5


# ------------------------------------------------------------------ shapes
# A shape is f(x, y) -> bool over the unit square, y downwards.
def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return inside


def segment(ax, ay, bx, by, width):
    def inside(x, y):
        vx, vy = bx - ax, by - ay
        t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)
        t = min(1.0, max(0.0, t))
        px, py = ax + t * vx - x, ay + t * vy - y
        return px * px + py * py <= (width / 2) ** 2
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                result = not result
        return result
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def vertical(top, bottom):
    """A colour that goes from `top` to `bottom` down the square."""
    return lambda x, y: tuple(t + (b - t) * y for t, b in zip(top, bottom))


# ------------------------------------------------------------------ drawings
# A drawing is a list of (shape, colour) painted in order; a colour is an RGBA
# tuple (0..255) or a function of the point giving one.
def app_icon():
    blue = vertical((52, 132, 228, 255), (22, 78, 170, 255))
    handle = (150, 96, 48, 255)
    straw = (250, 206, 80, 255)
    band = (200, 60, 50, 255)
    return [
        (rounded_rect(0.03, 0.03, 0.97, 0.97, 0.2), (16, 56, 128, 255)),
        (rounded_rect(0.07, 0.07, 0.93, 0.93, 0.17), blue),
        # The handle, from the top right down to the head.
        (segment(0.80, 0.16, 0.48, 0.52, 0.085), handle),
        # The head: a fan of straw, bound near the handle.
        (polygon([(0.40, 0.46), (0.56, 0.62), (0.40, 0.88), (0.14, 0.62)]), straw),
        (segment(0.40, 0.47, 0.55, 0.62, 0.09), band),
        # Sparkles where it has swept.
        (polygon([(0.74, 0.60), (0.77, 0.70), (0.87, 0.73), (0.77, 0.76), (0.74, 0.86), (0.71, 0.76),
                  (0.61, 0.73), (0.71, 0.70)]), (255, 255, 255, 255)),
    ]


def tip_icon():
    glass = vertical((255, 240, 120, 255), (250, 190, 30, 255))
    return [
        (circle(0.5, 0.40, 0.33), (176, 120, 0, 255)),
        (circle(0.5, 0.40, 0.27), glass),
        (polygon([(0.33, 0.62), (0.67, 0.62), (0.62, 0.74), (0.38, 0.74)]), glass),
        (circle(0.42, 0.32, 0.08), (255, 255, 230, 255)),
        (rounded_rect(0.35, 0.73, 0.65, 0.92, 0.05), (112, 112, 120, 255)),
        (segment(0.37, 0.79, 0.63, 0.79, 0.035), (200, 200, 205, 255)),
        (segment(0.37, 0.86, 0.63, 0.86, 0.035), (200, 200, 205, 255)),
    ]


def step_icon():
    green = vertical((70, 190, 70, 255), (20, 130, 30, 255))
    return [
        (circle(0.5, 0.5, 0.47), (10, 90, 20, 255)),
        (circle(0.5, 0.5, 0.41), green),
        (polygon([(0.38, 0.26), (0.76, 0.5), (0.38, 0.74)]), (255, 255, 255, 255)),
    ]


def ring(cx, cy, r, width):
    return minus(circle(cx, cy, r), circle(cx, cy, r - width))


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


WHITE = (255, 255, 255, 255)


def tile(top, bottom, *signs):
    """A rounded tile, dark rim, gradient face, white signs on it."""
    rim = tuple(int(c * 0.6) for c in bottom[:3]) + (255,)
    drawing = [
        (rounded_rect(0.03, 0.03, 0.97, 0.97, 0.2), rim),
        (rounded_rect(0.07, 0.07, 0.93, 0.93, 0.17), vertical(top, bottom)),
    ]
    for sign in signs:
        drawing.append(sign if isinstance(sign, tuple) else (sign, WHITE))
    return drawing


BLUE = ((70, 150, 235, 255), (25, 85, 175, 255))
GREEN = ((90, 200, 110, 255), (30, 130, 60, 255))
ORANGE = ((250, 180, 70, 255), (215, 110, 20, 255))
PURPLE = ((170, 120, 225, 255), (100, 55, 170, 255))
TEAL = ((70, 200, 200, 255), (20, 125, 140, 255))
RED = ((240, 110, 100, 255), (180, 40, 40, 255))
GREY = ((150, 160, 175, 255), (85, 95, 110, 255))


def page_main_icon():
    # A sparkle: what the Main page's cleaning leaves.
    return tile(*BLUE, polygon([(0.5, 0.16), (0.58, 0.42), (0.84, 0.5), (0.58, 0.58), (0.5, 0.84), (0.42, 0.58),
                                (0.16, 0.5), (0.42, 0.42)]))


def page_tools_icon():
    # A spanner: a ring with a gap at the top right and a handle.
    head = minus(ring(0.62, 0.38, 0.2, 0.09), polygon([(0.62, 0.38), (0.9, 0.2), (0.9, 0.05), (0.75, 0.1)]))
    return tile(*GREY, head, segment(0.48, 0.52, 0.2, 0.8, 0.13))


def page_updates_icon():
    # An arrow down onto a line: something new to fetch.
    return tile(*GREEN, segment(0.5, 0.18, 0.5, 0.56, 0.14),
                polygon([(0.28, 0.5), (0.72, 0.5), (0.5, 0.74)]), segment(0.24, 0.82, 0.76, 0.82, 0.08))


def options_icon():
    # A cog: a ring with eight teeth.
    teeth = [segment(0.5 + 0.25 * math.cos(a), 0.5 + 0.25 * math.sin(a), 0.5 + 0.37 * math.cos(a),
                     0.5 + 0.37 * math.sin(a), 0.12) for a in (i * math.pi / 4 for i in range(8))]
    return tile(*GREY, ring(0.5, 0.5, 0.27, 0.12), *teeth)


def help_icon():
    # A question mark.
    hook = minus(ring(0.5, 0.37, 0.17, 0.08), polygon([(0.5, 0.37), (0.2, 0.45), (0.2, 0.62), (0.5, 0.62)]))
    return tile(*BLUE, hook, segment(0.55, 0.52, 0.5, 0.6, 0.08), segment(0.5, 0.6, 0.5, 0.66, 0.08),
                circle(0.5, 0.79, 0.06))


def tile_startup_icon():
    # A play sign in a window: programs that start by themselves.
    return tile(*GREEN, minus(rounded_rect(0.2, 0.24, 0.8, 0.76, 0.05), rounded_rect(0.26, 0.36, 0.74, 0.7, 0.02)),
                polygon([(0.43, 0.42), (0.6, 0.53), (0.43, 0.64)]))


def tile_uninstall_icon():
    # A box with a minus sign.
    return tile(*RED, minus(rounded_rect(0.2, 0.3, 0.8, 0.8, 0.05), rounded_rect(0.26, 0.42, 0.74, 0.74, 0.02)),
                segment(0.2, 0.3, 0.8, 0.3, 0.1), segment(0.38, 0.58, 0.62, 0.58, 0.08))


def tile_file_associations_icon():
    # A page with a folded corner and a link to a second page.
    page = polygon([(0.2, 0.18), (0.44, 0.18), (0.54, 0.28), (0.54, 0.62), (0.2, 0.62)])
    return tile(*ORANGE, page, (polygon([(0.44, 0.18), (0.44, 0.28), (0.54, 0.28)]), (215, 110, 20, 255)),
                polygon([(0.5, 0.42), (0.74, 0.42), (0.82, 0.5), (0.82, 0.84), (0.5, 0.84)]),
                (segment(0.28, 0.52, 0.6, 0.72, 0.06), (215, 110, 20, 255)))


def tile_registry_icon():
    # Four blocks in a grid, one set apart: the registry's keys.
    return tile(*PURPLE, rounded_rect(0.2, 0.2, 0.46, 0.46, 0.04), rounded_rect(0.54, 0.2, 0.8, 0.46, 0.04),
                rounded_rect(0.2, 0.54, 0.46, 0.8, 0.04), rounded_rect(0.6, 0.6, 0.84, 0.84, 0.04))


def tile_ie_icon():
    # A globe: a circle with a meridian and two parallels.
    return tile(*TEAL, ring(0.5, 0.5, 0.32, 0.07), segment(0.5, 0.2, 0.5, 0.8, 0.06),
                minus(ring(0.5, 0.5, 0.16, 0.06), polygon([(0.0, 0.0), (1.0, 0.0), (1.0, 0.21), (0.0, 0.21)])),
                segment(0.2, 0.5, 0.8, 0.5, 0.06))


def tile_plugins_icon():
    # A puzzle piece: a square with a knob on two sides.
    return tile(*ORANGE, rounded_rect(0.24, 0.3, 0.7, 0.76, 0.04), circle(0.47, 0.26, 0.1), circle(0.74, 0.53, 0.1))


IMAGES = (
    ('sweepora.ico', app_icon),
    ('tip.ico', tip_icon),
    ('step.ico', step_icon),
    ('page-main.ico', page_main_icon),
    ('page-tools.ico', page_tools_icon),
    ('page-updates.ico', page_updates_icon),
    ('options.ico', options_icon),
    ('help.ico', help_icon),
    ('tile-startup.ico', tile_startup_icon),
    ('tile-uninstall.ico', tile_uninstall_icon),
    ('tile-file-associations.ico', tile_file_associations_icon),
    ('tile-registry.ico', tile_registry_icon),
    ('tile-ie.ico', tile_ie_icon),
    ('tile-plugins.ico', tile_plugins_icon),
)


# ------------------------------------------------------------------ rendering
def render(drawing, size):
    """Returns size*size RGBA pixels (rows top down), premultiplied then averaged."""
    pixels = []
    step = 1.0 / (size * SAMPLES)
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                y = (py * SAMPLES + sy + 0.5) * step
                for sx in range(SAMPLES):
                    x = (px * SAMPLES + sx + 0.5) * step
                    r = g = b = a = 0.0
                    for shape, colour in drawing:
                        if not shape(x, y):
                            continue
                        c = colour(x, y) if callable(colour) else colour
                        ca = c[3] / 255.0
                        r = c[0] * ca + r * (1 - ca)
                        g = c[1] * ca + g * (1 - ca)
                        b = c[2] * ca + b * (1 - ca)
                        a = ca + a * (1 - ca)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if a <= 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append(tuple(int(round(min(255, v / n / a))) for v in acc[:3]) + (int(round(a * 255)),))
    return pixels


def dib(pixels, size):
    """An icon image: BITMAPINFOHEADER, 32-bit BGRA rows bottom up, AND mask."""
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):
        row = b''.join(struct.pack('BBBB', p[2], p[1], p[0], p[3]) for p in pixels[y * size:(y + 1) * size])
        rows.append(row)
    mask_stride = ((size + 31) // 32) * 4
    mask = []
    for y in reversed(range(size)):
        bits = bytearray(mask_stride)
        for x in range(size):
            if pixels[y * size + x][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask.append(bytes(bits))
    return header + b''.join(rows) + b''.join(mask)


def write_ico(path, drawing):
    images = [(size, dib(render(drawing, size), size)) for size in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(data for _, data in images)
    with open(path, 'wb') as f:
        f.write(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    wanted = set(sys.argv[1:])  # names to draw; none: all of them
    for name, make in IMAGES:
        if wanted and name not in wanted:
            continue
        write_ico(os.path.join(here, name), make())
        print(os.path.join(here, name))


if __name__ == '__main__':
    main()
