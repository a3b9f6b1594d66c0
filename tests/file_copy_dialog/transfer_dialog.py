"""Where the file copy dialog's own controls stand on a screenshot of it."""
from PIL import ImageGrab

# The outline of the dialog's plain buttons (views/palette.h).
OUTLINE = (88, 122, 176)


def cancel_all_button(display, dialog):
    """The centre of the dialog's "Отменить все" button, found on the screen by
    its outline near the dialog's foot; `dialog` is (id, x, y, width, height).
    None while it is not drawn."""
    _, x, y, w, h = dialog
    image = ImageGrab.grab(xdisplay=display).convert("RGB")
    found = [(px, py) for py in range(y + h - 100, y + h) for px in range(x, x + w // 2)
             if image.getpixel((px, py)) == OUTLINE]
    if len(found) < 40:
        return None
    xs, ys = [p[0] for p in found], [p[1] for p in found]
    return ((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
