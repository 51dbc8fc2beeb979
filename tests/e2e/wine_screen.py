"""The console picture on the screen, for the wine end-to-end tests: screenshots of the
private display, the shades in them, the picture zentrix-headless's PCX gives on the
screen at a scale, and where in a screenshot it is (wine draws the frame and menu bar
itself, so the client area is found by its picture). Also what a user reads off wine's
own drawing: which items of an open menu are greyed, and the column edges of a list's
header."""
import subprocess

from PIL import Image
# Screen colours of the four shades on the 32-bit desktop, and the greys of the PCX
# pictures zentrix-headless writes.
SCREEN_SHADES = {255: 0, 191: 1, 127: 2, 0: 3}
PCX_SHADES = {255: 0, 191: 1, 128: 2, 0: 3}
OTHER = 9  # any colour that is no shade (menu text, frame)


def shade_bytes(image, table):
    """The picture as one byte a pixel: its shade, or OTHER."""
    lut = [table.get(v, OTHER) for v in range(256)]
    grey = image.convert("RGB").convert("L") if image.mode != "L" else image
    return grey.point(lut).tobytes(), grey.size


def stretched_source(d, scale):
    """The source pixel that DirectDraw's stretch under wine takes for destination pixel
    d: a 16.16 step truncated to 1/scale (exact at scales 1, 2 and 4; at scale 3 each
    block edge is one pixel late). Windows itself gives d // scale."""
    return (d * (0x10000 // scale)) >> 16


def expected_on_screen(pcx_path, scale):
    """The client area that the PCX picture (written at `scale`) gives on the screen:
    rows of shade bytes."""
    data, (width, height) = shade_bytes(Image.open(pcx_path), PCX_SHADES)
    columns = [scale * stretched_source(x, scale) for x in range(width)]
    rows = []
    for y in range(height):
        at = scale * stretched_source(y, scale) * width
        rows.append(bytes(data[at + c] for c in columns))
    return rows


def find_picture(screen_path, rows):
    """Top-left corner of the rows of shades in the screenshot, or None."""
    data, (width, height) = shade_bytes(Image.open(screen_path), SCREEN_SHADES)
    h, w = len(rows), len(rows[0])
    for y in range(height - h + 1):
        line = data[y * width:(y + 1) * width]
        x = line.find(rows[0])
        while x >= 0:
            if all(data[(y + k) * width + x:(y + k) * width + x + w] == rows[k] for k in range(1, h)):
                return x, y
            x = line.find(rows[0], x + 1)
    return None


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=True, timeout=30)


def client_shades(screen_path, corner, width, height):
    """Rows of shades of the area at corner in the screenshot."""
    data, (screen_width, _) = shade_bytes(Image.open(screen_path), SCREEN_SHADES)
    x0, y0 = corner
    return [data[(y0 + y) * screen_width + x0:(y0 + y) * screen_width + x0 + width] for y in range(height)]


# Wine's default colours: menu text, greyed menu text (the highlighted item's text is
# white on the highlight), and the line at each column's right edge in a list's header.
MENU_TEXT, MENU_GREY_TEXT, WHITE = (0, 0, 0), (128, 128, 128), (255, 255, 255)
HEADER_DIVIDER = (178, 178, 178)


def crop(screen_path, box):
    x, y, width, height = box
    return Image.open(screen_path).convert("RGB").crop((x, y, x + width, y + height))


def menu_items(screen_path, box):
    """The items of the pop-up menu at box (x, y, width, height) of the screenshot, top to
    bottom: True for an item written in the text colour, False for a greyed one.
    Separators have no text; an item's text rows lie at most 3 rows apart (its mnemonic's
    underline below it included)."""
    image = crop(screen_path, box)
    pixels, (width, height) = image.load(), image.size
    items, gap = [], None
    for y in range(height):
        row = [pixels[x, y] for x in range(4, width - 4)]
        background = max(set(row), key=row.count) if row else WHITE
        plain = sum(1 for p in row if p == MENU_TEXT or (p == WHITE and background != WHITE))
        grey = row.count(MENU_GREY_TEXT)
        if not plain and not grey:
            gap = None if gap is None else gap + 1
            continue
        if gap is None or gap > 3 or not items:
            items.append([0, 0])
        items[-1][0] += plain
        items[-1][1] += grey
        gap = 0
    return [plain > grey for plain, grey in items]


def header_column_edges(screen_path, box):
    """The x offsets (in box) of the column edges drawn in the list header inside box:
    vertical runs of the divider colour at least 10 rows long that share the header's rows."""
    image = crop(screen_path, box)
    pixels, (width, height) = image.load(), image.size
    runs = {}
    for x in range(width):
        y = 0
        while y < height:
            if pixels[x, y] != HEADER_DIVIDER:
                y += 1
                continue
            top = y
            while y < height and pixels[x, y] == HEADER_DIVIDER:
                y += 1
            if y - top >= 10:
                runs.setdefault((top, y), []).append(x)
    return max(runs.values(), key=len) if runs else []
