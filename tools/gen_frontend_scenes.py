#!/usr/bin/env python3
"""Writes the front-end scene files: the boot screen, the menus, the level lists and the garage.

Run from the repository root: python3 tools/gen_frontend_scenes.py
The files are committed; edit this script and run it again rather than editing them by hand.
UI is laid out for the 1920x1080 reference, y down. The top-left and top-right corners
(480x75) belong to the banners, so nothing that takes taps sits there. Every button is at least
150 reference pixels each way: 48 CSS pixels on the smallest phone's landscape (640x360); the
layout holds from 1600 reference pixels across (a narrow window) to 940 down (a wide phone).
"""
import json
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "scenes")
PREFABS = os.path.join(OUT, "..", "prefabs")

INK = "#f4f6fb"
PANEL = "#1f2d3d"
DIM = [0, 0, 0, 0.62]
GREEN = "#2e9c4a"
ORANGE = "#f08c1a"
RED = "#d64541"
BLUE = "#2f7fd6"
PURPLE = "#7d4fd0"
GOLD = "#f5c542"


# ---- building blocks ---------------------------------------------------------------

def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None):
    r = {"anchor": list(anchor), "pos": list(pos), "size": list(size)}
    if pivot is not None:
        r["pivot"] = list(pivot)
    return r


def full():
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}


def obj(name, components=None, children=None, active=True, **extra):
    o = {"name": name}
    if not active:
        o["active"] = False
    o.update(extra)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def label(name, text, r=None, size=48, color=INK, align="center"):
    comps = {"label": {"text": text, "size": size, "color": color, "align": align}}
    if r is not None:
        comps["rect"] = r
    return obj(name, comps)


def image(name, r, color, children=None, shape=None, corner=0, active=True, taps=True, **img):
    im = {"color": color}
    if shape:
        im["shape"] = shape
    if corner:
        im["cornerRadius"] = corner
    if not taps:
        im["raycastTarget"] = False
    im.update(img)
    return obj(name, {"rect": r, "image": im}, children, active=active)


def button(name, binding, r, color, text=None, text_size=56, children=None, shape=None,
           corner=28, active=True, default_focus=False):
    kids = list(children or [])
    if text is not None:
        kids.append(label("label", text, size=text_size))
    o = image(name, r, color, kids, shape=shape, corner=corner, active=active)
    o["components"]["button"] = {"onClick": binding}
    if default_focus:
        o["components"]["button"]["defaultFocus"] = True
    return o


def background(color_top="#17324d"):
    return image("background", full(), color_top, taps=False)


def title(text, y=85, size=84):
    return label("title", text, rect((0.5, 0), (0, y), (940, 110), pivot=(0.5, 0)), size=size)


def back_button(binding):
    # Below the top-left banner.
    return button("back", binding, rect((0, 0), (40, 110), (150, 150), pivot=(0, 0)), "#33475c",
                  children=[image("icon", rect(size=(70, 70)), INK, shape="arrowLeft", taps=False)])


def click_source():
    return obj("Click", {"audioSource": {"volume": 0.8}})


def camera(position=(0, 1.6, -6), euler=(8, 0, 0)):
    return obj("Main Camera", {"camera": {"fov": 50}}, position=list(position), euler=list(euler))


def sun():
    return obj("Sun", {"light": {"color": [1, 0.97, 0.9, 1], "intensity": 1.1, "ambient": 0.4}},
               euler=[50, 30, 0])


def sky(top, horizon, bottom):
    return {"shader": "sky", "colors": {"top": top, "horizon": horizon, "bottom": bottom}}


def popup(name, message, close=True, dim=True, active=False):
    kids = [label("message", message, rect((0.5, 0), (0, 70), (820, 180), pivot=(0.5, 0)), size=50)]
    if close:
        kids.append(button("backToPop", "CarSelection.backToPop",
                           rect((0.5, 1), (0, -40), (300, 150), pivot=(0.5, 1)), GREEN, "OK"))
    panel = image("panel", rect(size=(900, 460)), PANEL, kids, corner=36)
    if not dim:
        panel["name"] = name
        panel["components"]["rect"] = rect((0.5, 0), (0, 230), (760, 150), pivot=(0.5, 0))
        panel["children"][0]["components"]["rect"] = full()
        if not active:
            panel["active"] = False
        return panel
    return image(name, full(), DIM, [panel], active=active)


def write(name, doc):
    doc = {"name": name, **doc}
    path = os.path.join(OUT, name + ".json")
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def wait_bar(bar, seconds=5):
    # The bar's fill runs over the screen's wait (the boot screen's and a level's load, 5 s).
    bar["behaviours"] = [{"class": "WaitBar", "fields": {"fill": "./fill", "seconds": seconds}}]
    return bar


# ---- boot screen -------------------------------------------------------------------

def boot():
    canvas = obj("Canvas", {"canvas": {}}, [
        background("#10263b"),
        image("stripe", rect((0.5, 0.5), (0, -40), (1920, 260)), "#183a59", taps=False),
        label("title", "PARKING", rect((0.5, 0.5), (0, -80), (1400, 200)), size=180, color=GOLD),
        label("subtitle", "Drive in. Line up. Park.", rect((0.5, 0.5), (0, 50), (1200, 80)), size=52),
        wait_bar(image("loadingBar", rect((0.5, 1), (0, -170), (900, 40), pivot=(0.5, 1)), "#0b1118", [
            image("fill", rect((0, 0.5), (6, 0), (888, 28), pivot=(0, 0.5)), GREEN,
                  fillMethod="horizontal", fill=0, corner=14, taps=False),
        ], corner=20, taps=False)),
        label("loadingText", "LOADING", rect((0.5, 1), (0, -90), (600, 60), pivot=(0.5, 1)), size=40),
        label("progress", "", rect((0.5, 0.5), (0, 150), (1200, 70)), size=48, color=GOLD),
        label("tip", "", rect((0.5, 1), (0, -250), (1500, 60), pivot=(0.5, 1)), size=40, color="#a9b8c8"),
    ])
    write("Boot", {
        "skybox": "sky",
        "materials": {"sky": sky("#0b1a2a", "#1d3b5a", "#0b1a2a")},
        "objects": [camera(), canvas,
                    obj("Loading", behaviours=[{"class": "Loading"}, {"class": "BootInfo", "fields": {
                        "progress": "Canvas/progress", "tip": "Canvas/tip"}}]),
                    obj("Splash", behaviours=[{"class": "Splash_Ads"}])],
    })


# ---- main menu ---------------------------------------------------------------------

def menu():
    buttons = obj("buttons", children=[
        button("play", "Menu.play", rect((0.5, 0.5), (0, -10), (560, 170)), GREEN, "PLAY", 96),
        button("shop", "Menu.shop", rect((0.5, 0.5), (0, 165), (560, 150)), ORANGE, "GARAGE", 64),
        button("more", "Menu.more", rect((0, 1), (60, -50), (330, 150), pivot=(0, 1)), BLUE,
               "MORE GAMES", 44),
        button("rate", "Menu.rate", rect((0, 1), (420, -50), (260, 150), pivot=(0, 1)), PURPLE, None,
               children=[image("star", rect((0, 0.5), (60, 0), (70, 70)), GOLD, shape="star", taps=False),
                         label("label", "RATE", rect((0, 0.5), (175, 0), (140, 80)), size=48)]),
        button("Link", "Menu.Link", rect((1, 1), (-60, -50), (420, 170), pivot=(1, 1)), "#0e6e6e", None,
               children=[label("new", "NEW GAME", rect((0.5, 0), (0, 20), (380, 50), pivot=(0.5, 0)),
                               size=34, color=GOLD),
                         label("label", "City Drive", rect((0.5, 1), (0, -25), (380, 70), pivot=(0.5, 1)),
                               size=56)]),
        button("exited", "Menu.exited", rect((1, 0), (-40, 100), (150, 150), pivot=(1, 0)), RED, "X", 72,
               shape="circle"),
        button("settings", "SettingsPanel.open", rect((0.5, 0.5), (0, 330), (440, 150)), "#3d566e", "SETTINGS", 50),
    ])
    exit_panel = image("exitPanel", full(), DIM, [
        image("panel", rect(size=(920, 480)), PANEL, [
            label("question", "Leave the game?", rect((0.5, 0), (0, 70), (820, 120), pivot=(0.5, 0)), size=64),
            button("yes", "Menu.yes", rect((0.5, 1), (-200, -50), (320, 150), pivot=(0.5, 1)), RED, "YES"),
            button("no", "Menu.no", rect((0.5, 1), (200, -50), (320, 150), pivot=(0.5, 1)), GREEN, "NO",
                   default_focus=True),
        ], corner=36),
    ], active=False)
    canvas = obj("Canvas", {"canvas": {}}, [
        background("#143252"),
        label("title", "PARKING", rect((0.5, 0), (0, 100), (940, 190), pivot=(0.5, 0)), size=170, color=GOLD),
        buttons, exit_panel, {"prefab": "settings_panel"},
    ])
    write("Menu", {
        "skybox": "sky",
        "materials": {"sky": sky("#2a5c9a", "#b9d7f2", "#2a3440")},
        "objects": [camera(), canvas, click_source(),
                    obj("Controller", behaviours=[
                        {"class": "Menu", "fields": {"buttons": "Canvas/buttons",
                                                     "exitPanel": "Canvas/exitPanel",
                                                     "settingsPanel": "Canvas/settingsPanel", "click": "click"}},
                        {"class": "SettingsPanel", "fields": {
                            "panel": "Canvas/settingsPanel", "buttons": "Canvas/buttons",
                            "volumeBar": "settingsPanel/volumeBar/fill", "volumeText": "settingsPanel/volumeText",
                            "musicBar": "settingsPanel/musicBar/fill", "musicText": "settingsPanel/musicText",
                            "effectsBar": "settingsPanel/effectsBar/fill", "effectsText": "settingsPanel/effectsText",
                            "muteLabel": "settingsPanel/muteLabel", "steeringLabel": "settingsPanel/steeringLabel",
                            "sensitivityBar": "settingsPanel/sensitivityBar/fill",
                            "sensitivityText": "settingsPanel/sensitivityText",
                            "overlayLabel": "settingsPanel/overlayLabel", "ghostLabel": "settingsPanel/ghostLabel",
                            "click": "click"}},
                        {"class": "ADs_Script"}])],
    })


def settings_panel():
    """The player's settings over the menu and the pause panel (prefabs/settings_panel.json): a row
    each, applied as soon as a button is pressed."""
    def at(x, y, w, h):
        return rect((0, 0), (x, y), (w, h), pivot=(0, 0))

    def toggle(name, binding, x, y, w, text):
        return button(name, "SettingsPanel." + binding, at(x, y, w, 150), "#33475c",
                      children=[label(name + "Label", text, size=48)], corner=24)

    def stepper(name, x, y, value):
        return [
            button(name + "Down", "SettingsPanel.%sDown" % name, at(x, y, 150, 150), "#33475c", "-", 72,
                   corner=24),
            image(name + "Bar", at(x + 160, y + 45, 140, 60), "#0b1118", [
                image("fill", full(), GREEN, fillMethod="horizontal", fill=0.5, corner=30, taps=False),
                label(name + "Text", value, full(), size=40),
            ], corner=30, taps=False),
            button(name + "Up", "SettingsPanel.%sUp" % name, at(x + 310, y, 150, 150), "#33475c", "+", 72,
                   corner=24),
        ]

    def row_name(text, x, y):
        return label("name", text, at(x, y, 270, 150), size=40, align="left")

    L, R = 40, 820  # the two columns' left edges
    rows = [
        label("title", "SETTINGS", at(60, 40, 800, 110), size=70, color=GOLD, align="left"),
        button("close", "SettingsPanel.close", rect((1, 0), (-60, 25), (300, 150), pivot=(1, 0)), GREEN,
               "DONE", 60),
        # Sound on the left, driving and the rest on the right: eight finger-sized rows in a
        # panel that fits the narrowest window and the widest phone.
        row_name("SOUND", L, 200), *stepper("volume", L + 280, 200, "80%"),
        row_name("MUSIC", L, 365), *stepper("music", L + 280, 365, "40%"),
        row_name("EFFECTS", L, 530), *stepper("effects", L + 280, 530, "80%"),
        toggle("mute", "mute", L + 280, 695, 460, "MUTE"),
        row_name("STEERING", R, 200), toggle("steering", "steering", R + 280, 200, 460, "WHEEL"),
        row_name("SENSITIVITY", R, 365), *stepper("sensitivity", R + 280, 365, "1.00x"),
        row_name("FRAME TIME", R, 530), toggle("overlay", "overlay", R + 280, 530, 460, "OFF"),
        row_name("GHOST", R, 695), toggle("ghost", "ghost", R + 280, 695, 460, "ON"),
    ]
    panel = image("settingsPanel", full(), DIM, [image("panel", rect(size=(1580, 900)), PANEL, rows, corner=36)],
                  active=False)
    with open(os.path.join(PREFABS, "settings_panel.json"), "w") as f:
        json.dump(panel, f, indent=1)
        f.write("\n")


# ---- mode selection ----------------------------------------------------------------

def mode_selection():
    cards = []
    for x, name, head, sub, color, shape in [
            (-520, "practiceParking", "PRACTICE", "Levels 1-21", GREEN, "P"),
            (0, "basementParking", "BASEMENT", "Levels 22-42", PURPLE, "B"),
            (520, "roadParking", "ROAD", "Levels 43-63", BLUE, "R")]:
        cards.append(button(name, "ModeSelection." + name, rect((0.5, 0.5), (x, 70), (470, 600)), color,
                            children=[
                                image("icon", rect((0.5, 0), (0, 70), (220, 220), pivot=(0.5, 0)),
                                      [1, 1, 1, 0.9], [label("sign", shape, size=150, color=color)],
                                      corner=40, taps=False),
                                label("name", head, rect((0.5, 0), (0, 330), (430, 100), pivot=(0.5, 0)), size=76),
                                label("levels", sub, rect((0.5, 1), (0, -60), (430, 70), pivot=(0.5, 1)), size=44),
                            ], corner=40))
    canvas = obj("Canvas", {"canvas": {}}, [
        background("#1a2f47"), title("SELECT MODE"), *cards, back_button("ModeSelection.back"),
    ])
    write("ModeSelection", {
        "skybox": "sky",
        "materials": {"sky": sky("#2a5c9a", "#b9d7f2", "#2a3440")},
        "objects": [camera(), canvas, click_source(),
                    obj("Controller", behaviours=[{"class": "ModeSelection", "fields": {"click": "click"}},
                                                  {"class": "ADs_Script"}])],
    })


# ---- level lists -------------------------------------------------------------------

def star_row(name, r, size, step, active=True):
    """Three stars side by side, dim, each with its lit one over it (shown when earned)."""
    stars = [image("star%d" % k, rect(pos=((k - 2) * step, 0), size=(size, size)), [0.6, 0.65, 0.75, 0.3],
                   [image("lit", full(), GOLD, shape="star", taps=False, active=False)],
                   shape="star", taps=False) for k in (1, 2, 3)]
    return obj(name, {"rect": r}, stars, active=active)


def level_selection(scene, cls, first, head, color):
    def cell(i):
        col, row = i % 7, i // 7
        return (col - 3) * 225, (row - 1) * 205 + 70

    buttons, locks = [], []
    for i in range(21):
        n = first + i
        x, y = cell(i)
        tile = button("level%d" % n, "%s.level%d" % (cls, n), rect(pos=(x, y), size=(195, 180)),
                      color, None, corner=26, children=[
                          label("label", str(i + 1), rect((0.5, 0.5), (0, -12), (195, 110)), size=76),
                          # The level's stars along the foot once it is finished.
                          star_row("done", rect((0.5, 1), (0, -8), (180, 50), pivot=(0.5, 1)), 46, 56,
                                   active=False)])
        tile["behaviours"] = [{"class": "LevelMark", "fields": {
            "level": n, "mark": "./done", "stars": ["./done/star%d/lit" % k for k in (1, 2, 3)]}}]
        buttons.append(tile)
        if i > 0:
            # Laid over its button and drawn after it, so it takes the taps meant for a locked level;
            # it keeps the level's number, and a tap on it shakes it with a knock.
            lock = image(str(n), rect(pos=(x, y), size=(195, 180)), "#0f1c2b", [
                label("number", str(i + 1), rect((0.5, 0.5), (0, -22), (195, 100)), size=64, color="#5d6d7e"),
                image("icon", rect((0.5, 1), (0, -14), (40, 48), pivot=(0.5, 1)), GOLD, shape="lock",
                      taps=False)], corner=26)
            lock["components"]["shakeOnTap"] = {"clip": "locked"}
            locks.append(lock)
    # The loading cover: the level and its record above, the chosen car on its stand in the
    # open middle (the 3D stage shows through), a tip and the wait's bar below.
    band = "#0d1b2a"
    names = [label("car%dName" % (k + 1), "{}", full(), size=56, color=GOLD) for k in range(9)]
    for k, n in enumerate(names):
        n["components"]["carStat"] = {"car": "car%d" % (k + 1), "stat": "title"}
        n["active"] = k == 0
    cover = obj("Loading", {"rect": full()}, [
        image("top", rect((0.5, 0), (0, 0), (1920, 330), pivot=(0.5, 0)), band, [
            label("level", "LOADING", rect((0.5, 0), (0, 95), (1100, 110), pivot=(0.5, 0)), size=92),
            label("best", "", rect((0.5, 0), (-180, 225), (900, 70), pivot=(0.5, 0)), size=46,
                  color="#c9d3e0"),
            star_row("stars", rect((0.5, 0), (330, 215), (260, 90), pivot=(0.5, 0)), 70, 84),
        ], taps=False),
        obj("carName", {"rect": rect((0.5, 1), (0, -330), (800, 70), pivot=(0.5, 1))}, names),
        image("bottom", rect((0.5, 1), (0, 0), (1920, 310), pivot=(0.5, 1)), band, [
            label("tip", "", rect((0.5, 0), (0, 30), (1500, 60), pivot=(0.5, 0)), size=40, color="#a9b8c8"),
            wait_bar(image("bar", rect((0.5, 0), (0, 120), (900, 40), pivot=(0.5, 0)), "#050b12", [
                image("fill", rect((0, 0.5), (6, 0), (888, 28), pivot=(0, 0.5)), color,
                      fillMethod="horizontal", fill=0, corner=14, taps=False)], corner=20, taps=False)),
        ], taps=False),
    ], active=False)
    cover["behaviours"] = [{"class": "Loading_Ads"}, {"class": "LoadingCover", "fields": {
        "title": "./top/level", "best": "./top/best",
        "stars": ["./top/stars/star%d/lit" % k for k in (1, 2, 3)], "tip": "./bottom/tip",
        "stage": "stage", "cars": ["stage/turntable/car%d" % (k + 1) for k in range(9)],
        "carNames": ["./carName/car%dName" % (k + 1) for k in range(9)], "hide": "Canvas/background"}}]
    canvas = obj("Canvas", {"canvas": {}}, [
        background("#15283d"), title(head),
        obj("Buttons", children=buttons + locks),
        cover,
        back_button(cls + ".back"),  # drawn over the cover: leaving stays possible while loading
    ])
    write(scene, {
        "skybox": "sky",
        "materials": {"sky": sky("#2a5c9a", "#b9d7f2", "#2a3440"), **stage_materials()},
        "objects": [camera(*STAGE_CAMERA), sun(), car_stage(), canvas, click_source(),
                    obj("Controller", behaviours=[
                        {"class": cls, "fields": {"click": "click", "Loading": "Canvas/Loading",
                                                  "Buttons": "Canvas/Buttons"}},
                        {"class": "ADs_Script"}])],
    })


# ---- garage ------------------------------------------------------------------------

# Prices of car1..car9 (the garage's own rule); everything else about a car, its look and
# the figures its panel shows, is in its prefab assets/prefabs/player_carN.json.
PRICES = [0, 8000, 10000, 12000, 15000, 17000, 20000, 25000, 30000]


def show_car(i):
    # The car's own prefab, only to look at: no body, collider, engine or wheel physics.
    wheels = [{"name": w, "components": {"wheelCollider": None}}
              for w in ("wheelFL", "wheelFR", "wheelRL", "wheelRR")]
    return {"prefab": "player_car%d" % (i + 1), "name": "car%d" % (i + 1), "active": i == 0,
            "position": [0, 0.25, 0], "euler": [0, 215, 0],
            "components": {"rigidBody": None, "collider": None, "vehicle": None, "audioSource": None},
            "children": wheels}


def stage_materials():
    return {
        "floor": {"color": [0.55, 0.57, 0.6, 1], "texture": "concrete", "floats": {"tiling": 4}},
        "turntable": {"color": [0.18, 0.2, 0.24, 1]},
    }


def turntable(speed=9):
    # The cars stand on the turntable and turn with it, slowly.
    return obj("turntable", children=[
        obj("disc", {"renderer": {"mesh": "cylinder", "params": {"radius": 3.2, "height": 0.25},
                                  "materials": ["turntable"]}}, position=[0, 0.125, 0]),
        *[show_car(i) for i in range(9)],
    ], behaviours=[{"class": "watertire", "fields": {"body": ".", "speed": speed}}])


def floor():
    return obj("floor", {"renderer": {"mesh": "plane", "params": {"width": 40, "length": 40},
                                      "materials": ["floor"]}})


# The loading cover's stand, seen between its bands: shown only while the cover is up.
STAGE_CAMERA = ((0, 2.7, -10.8), (10, 0, 0))


def car_stage():
    return obj("stage", children=[floor(), turntable(14)], active=False)


def garage():
    materials = {"sky": sky("#1b1f27", "#3b4452", "#15181d"), **stage_materials()}
    world = [
        # Far enough back that the longest car, turning, stays clear of the arrows.
        obj("Main Camera", {"camera": {"fov": 45}}, position=[2.0, 2.6, -11.0], euler=[9, 0, 0]),
        sun(),
        floor(),
        turntable(),
    ]

    def stat(name, stat_name, text, r, size=38, color=INK, align="left"):
        o = label(name, text, r, size=size, color=color, align=align)
        o["components"]["carStat"] = {"car": "car%d" % (i + 1), "stat": stat_name}
        return o

    details = []
    for i, price in enumerate(PRICES):
        price_row = [label("price", "FREE", rect((0.5, 0), (0, 130), (460, 60), pivot=(0.5, 0)), size=46)]
        if price:
            price_row = [
                image("coin", rect((0.5, 0), (-95, 135), (50, 50), pivot=(0.5, 0)), GOLD, shape="coin", taps=False),
                label("price", str(price), rect((0.5, 0), (35, 130), (200, 60), pivot=(0.5, 0)), size=46, align="left")]
        details.append(image("car%dDetails" % (i + 1), rect((1, 0.5), (-50, 50), (500, 520), pivot=(1, 0.5)),
                             [0.12, 0.18, 0.25, 0.88], [
            stat("name", "title", "{}", rect((0.5, 0), (0, 30), (460, 90), pivot=(0.5, 0)), size=70, color=GOLD,
                 align="center"),
            *price_row,
            stat("speed", "topSpeed", "Top speed  {} km/h", rect((0, 0), (40, 250), (420, 50), pivot=(0, 0))),
            stat("accel", "acceleration", "0-40 km/h  {} s", rect((0, 0), (40, 320), (420, 50), pivot=(0, 0))),
            stat("handling", "handling", "Handling  {}/10", rect((0, 0), (40, 390), (420, 50), pivot=(0, 0))),
        ], corner=30, taps=False, active=(i == 0)))

    coins = image("coins", rect((1, 0), (-40, 100), (480, 150), pivot=(1, 0)), [0.05, 0.08, 0.12, 0.85], [
        image("icon", rect((0, 0.5), (60, 0), (70, 70)), GOLD, shape="coin", taps=False),
        label("TotalCoins", "0", rect((0, 0.5), (110, 0), (220, 80), pivot=(0, 0.5)), size=56, align="left"),
        button("buyCoins", "CarSelection.buyCoins", rect((1, 0.5), (0, 0), (150, 150), pivot=(1, 0.5)), GREEN,
               "+", 80, shape="circle"),
    ], corner=75, taps=False)

    packs = []
    for k, amount in enumerate(["5000", "20000", "60000"]):
        packs.append(image("pack%d" % (k + 1), rect((0.5, 0.5), ((k - 1) * 330, 0), (290, 300)), "#2b3f55", [
            image("icon", rect((0.5, 0), (0, 40), (110, 110), pivot=(0.5, 0)), GOLD, shape="coin", taps=False),
            label("amount", amount, rect((0.5, 0), (0, 170), (270, 60), pivot=(0.5, 0)), size=50),
        ], corner=24, taps=False))
    # Packs cannot be bought in this version; the panel says so rather than show prices.
    packs.append(label("notAvailable", "Coin packs are not available in this version.",
                       rect((0.5, 1), (0, -50), (1000, 70), pivot=(0.5, 1)), size=44, color="#a9b8c8"))
    purchases = image("purchasesPanel", full(), DIM, [
        image("panel", rect(size=(1180, 700)), PANEL, [
            label("title", "GET COINS", rect((0.5, 0), (0, 50), (800, 90), pivot=(0.5, 0)), size=70, color=GOLD),
            *packs,
            button("backToPop", "CarSelection.backToPop", rect((1, 0), (-20, 20), (150, 150), pivot=(1, 0)), RED,
                   "X", 72, shape="circle"),
        ], corner=36),
    ], active=False)

    def marker(name, text, color, icon, active):
        return image(name, rect((0.5, 0), (-150, 240), (330, 90), pivot=(0.5, 0)), color, [
            image("icon", rect((0, 0.5), (50, 0), (56, 64)), INK, shape=icon, taps=False),
            label("label", text, rect((0, 0.5), (95, 0), (220, 70), pivot=(0, 0.5)), size=44, align="left"),
        ], corner=45, taps=False, active=active)

    canvas = obj("Canvas", {"canvas": {}}, [
        title("GARAGE"),
        *details,
        marker("locked", "LOCKED", [0.75, 0.2, 0.2, 0.9], "lock", False),
        marker("unlockd", "OWNED", [0.18, 0.6, 0.3, 0.9], "star", True),
        button("LeftArrow", "CarSelection.CounterLeft", rect((0, 0.5), (70, 30), (150, 180), pivot=(0, 0.5)),
               [0.1, 0.14, 0.2, 0.8], children=[
                   image("icon", rect(size=(80, 100)), INK, shape="arrowLeft", taps=False)], active=False),
        button("RightArrow", "CarSelection.CounterRight", rect((1, 0.5), (-600, 30), (150, 180), pivot=(1, 0.5)),
               [0.1, 0.14, 0.2, 0.8], children=[
                   image("icon", rect(size=(80, 100)), INK, shape="arrowRight", taps=False)]),
        button("buy", "CarSelection.btn_buy", rect((0.5, 1), (-150, -40), (460, 150), pivot=(0.5, 1)), ORANGE,
               None, children=[
                   image("icon", rect((0, 0.5), (70, 0), (80, 80)), GOLD, shape="coin", taps=False),
                   label("label", "BUY", rect((0, 0.5), (160, 0), (260, 90), pivot=(0, 0.5)), size=72)],
               active=False),
        button("btnNext", "CarSelection.next", rect((0.5, 1), (-150, -40), (460, 150), pivot=(0.5, 1)), GREEN,
               "DRIVE", 72),
        coins,
        back_button("CarSelection.back"),
        popup("interNotAvailable", "No internet connection. Try again later."),
        popup("pleaseSeeCompleteAdd", "Watch the whole video to get your reward."),
        popup("errorToloadAdd", "The video could not be loaded."),
        popup("unAableToPurchase", "Not enough coins for this car."),
        popup("purchasesccessfully", "Car unlocked!", close=False, dim=False),
        purchases,
    ])
    fields = {"car%d" % (i + 1): "car%d" % (i + 1) for i in range(9)}
    fields.update({"car%dDetails" % (i + 1): "Canvas/car%dDetails" % (i + 1) for i in range(9)})
    for f in ["locked", "unlockd", "buy", "btnNext", "LeftArrow", "RightArrow", "interNotAvailable",
              "pleaseSeeCompleteAdd", "errorToloadAdd", "unAableToPurchase", "purchasesccessfully",
              "purchasesPanel", "TotalCoins"]:
        fields[f] = "Canvas/" + f
    fields["click"] = "click"
    write("Shop", {
        "skybox": "sky",
        "materials": materials,
        "objects": world + [canvas, click_source(),
                            obj("Controller", behaviours=[{"class": "CarSelection", "fields": fields},
                                                          {"class": "ADs_Script"}])],
    })


if __name__ == "__main__":
    boot()
    settings_panel()
    menu()
    mode_selection()
    level_selection("PraticeLevelSelection", "PracticeLevels", 1, "PRACTICE", GREEN)
    level_selection("BasementLevelSelection", "BasementLevels", 22, "BASEMENT", PURPLE)
    level_selection("RoadLevelSelection", "RoadLevels", 43, "ROAD", BLUE)
    garage()
