#!/usr/bin/env python3
"""Writes the gameplay scenes assets/scenes/Practice.json, Basement.json and Road.json.

Each scene: the mode controller with its fields bound, the 21 level objects (inactive)
built around the start positions of src/game/gameplay/level_placement.h, the nine player
cars, four cameras, the sun, five skyboxes, the in-play UI and the three panels.
Run it after changing the placement table, the layouts or the car prefabs:

    python3 tools/gen_gameplay_scenes.py
"""
import json
import math
import pathlib
import random
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
PLACEMENT_H = ROOT / "src/game/gameplay/level_placement.h"
SCENES = ROOT / "assets/scenes"
E2E = ROOT / "tests/e2e"

# The prefab of each player car, car1..car9.
CAR_PREFABS = ["player_car1", "player_car2", "player_car3", "player_car4", "player_car5",
               "player_car6", "player_car7", "player_car8", "player_car9"]

MODES = {
    "Practice": {"first": 1, "ground": "concrete", "around": "grass"},
    "Basement": {"first": 22, "ground": "concrete", "around": "darkFloor"},
    "Road": {"first": 43, "ground": "asphalt", "around": "grass"},
}

# The bay: lines 2.8 apart and 5.4 long; the four zones sit well inside the footprint of
# the smallest car (half extents x 0.6, z 1.35 from the centre), reaching from the ground
# to 1.5 up so that they overlap every car body.
BAY_HALF_WIDTH = 1.4
BAY_HALF_LENGTH = 2.7
ZONE_X = 0.45
ZONE_Z = 1.2
ZONE_SIZE = [0.3, 1.5, 0.3]
GROUND_TOP = -0.05  # below the start position, so the car settles onto it

SKIES = {  # day, dusk, overcast, night, dawn
    "skybox1": {"top": "#2f6fd6", "horizon": "#bcd8f5", "bottom": "#6b7a55"},
    "skybox2": {"top": "#2a2150", "horizon": "#f08a4b", "bottom": "#3b2a2a"},
    "skybox3": {"top": "#7d8590", "horizon": "#b9bec4", "bottom": "#5d6166"},
    "skybox4": {"top": "#050a1a", "horizon": "#1c2a4a", "bottom": "#0a0c10"},
    "skybox5": {"top": "#4a6fa5", "horizon": "#f7c59f", "bottom": "#4d5a4a"},
}


def placements():
    row = re.compile(r"\{(\d+), ParkingMode::(\w+), \{([-\d.]+)f, ([-\d.]+)f, ([-\d.]+)f\}, "
                     r"([-\d.]+)f, (\d)\}")
    rows = {}
    for m in row.finditer(PLACEMENT_H.read_text()):
        level = int(m.group(1))
        rows[level] = {"mode": m.group(2), "pos": [float(m.group(i)) for i in (3, 4, 5)],
                       "heading": float(m.group(6)), "skybox": int(m.group(7))}
    assert sorted(rows) == list(range(1, 64)), "the placement table must hold 63 rows"
    return rows


def r3(v):
    return [round(float(x), 3) for x in v]


def materials():
    mats = {
        "carGlass": {"color": [0.12, 0.16, 0.2, 0.7]},
        "trafficPaint": {"color": "#d9d4c7"},
        "tyre": {"color": "#1a1a1a"},
        "concrete": {"color": "#a7a39a", "texture": "concrete", "floats": {"tiling": 1}},
        "asphalt": {"color": "#4a4b4e", "texture": "asphalt", "floats": {"tiling": 1}},
        "lineWhite": {"shader": "unlit", "color": "#f4f4f4"},
        "bayLines": {"color": "#ffffff", "texture": "bay"},
        "grass": {"color": "#7fa35a", "texture": "grass", "floats": {"tiling": 1}},
        "darkFloor": {"color": "#3a3936"},
        "cone": {"color": "#ff6a13"},
        "barrier": {"color": "#d23a2a"},
        "concreteBarrier": {"color": "#c9c5bb"},
        "pillar": {"color": "#b7b2a6"},
        "wall": {"color": "#8d8a83"},
        "bollard": {"color": "#e8d21d"},
        "parkedPaint1": {"color": "#5b6d7f"},
        "parkedPaint2": {"color": "#8c2d2d"},
        "parkedPaint3": {"color": "#d8d8d0"},
        "signPost": {"color": "#3d3d3d"},
    }
    for name, colors in SKIES.items():
        mats[name] = {"shader": "sky", "colors": colors}
    return mats


# ---- level geometry -------------------------------------------------------------------

# Meshes as the renderer builds them: "box" centred on its object, the standing shapes
# (cone, pillar, barrier, carBody) with their base at the object's origin.

def box(name, pos, size, material, layer=8, yaw=0.0, solid=True):
    o = {"name": name, "layer": layer, "position": r3(pos)}
    if yaw:
        o["euler"] = [0, round(yaw, 2), 0]
    o["components"] = {"renderer": {"mesh": "box", "params": {
        "x": size[0], "y": size[1], "z": size[2]}, "materials": [material]}}
    if solid:
        o["components"]["rigidBody"] = {"static": True}
        o["components"]["collider"] = {"shape": "box", "size": r3(size)}
    return o


def standing(name, x, z, mesh, params, size, material, yaw=0.0):
    # An obstacle on the ground: its renderer and collider sit on one object.
    o = {"name": name, "layer": 8, "position": r3([x, GROUND_TOP, z])}
    if yaw:
        o["euler"] = [0, round(yaw, 2), 0]
    o["components"] = {
        "renderer": {"mesh": mesh, "params": params, "materials": [material]},
        "rigidBody": {"static": True},
        "collider": {"shape": "box", "center": [0, size[1] / 2, 0], "size": r3(size)}}
    return o


def cone(name, x, z):
    return standing(name, x, z, "cone", {"radius": 0.22, "height": 0.7}, [0.4, 0.7, 0.4], "cone")


def bollard(name, x, z):
    o = standing(name, x, z, "cylinder", {"radius": 0.15, "height": 1.0}, [0.3, 1.0, 0.3],
                 "bollard")
    # the cylinder is centred on its object: lift it onto the ground
    o["position"][1] = round(GROUND_TOP + 0.5, 3)
    o["components"]["collider"]["center"] = [0, 0, 0]
    return o


def pillar(name, x, z):
    return standing(name, x, z, "pillar", {"width": 0.8, "height": 3.2}, [0.8, 3.2, 0.8], "pillar")


def barrier(name, x, z, length, height, thickness, material, yaw):
    # The barrier mesh runs along x.
    return standing(name, x, z, "barrier", {"length": length, "height": height,
                                            "thickness": thickness},
                    [length, height, thickness], material, yaw)


PARKED_STYLES = {"parkedPaint1": 2, "parkedPaint2": 1, "parkedPaint3": 5}  # saloon, hatch, SUV


def parked_car(name, x, z, yaw, paint):
    # A parked car is an obstacle: its renderer and collider sit on one object, and the
    # body brings its own wheels.
    return {"name": name, "layer": 8, "position": r3([x, GROUND_TOP, z]),
            "euler": [0, round(yaw, 2), 0],
            "components": {
                "renderer": {"mesh": "carBody", "params": {"length": 4.3, "width": 1.8,
                                                            "height": 1.45, "style": PARKED_STYLES[paint],
                                                            "wheels": 1, "wheelRadius": 0.33,
                                                            "wheelBase": 2.6},
                             "materials": [paint, "carGlass"]},
                "rigidBody": {"static": True},
                "collider": {"shape": "box", "center": [0, 0.75, 0], "size": [1.8, 1.4, 4.3]}}}


def yaw_dir(yaw):
    a = math.radians(yaw)
    return (math.sin(a), math.cos(a))  # (x, z) of the forward direction


def seg_dist(p, a, b):
    ax, az = a
    bx, bz = b
    px, pz = p
    dx, dz = bx - ax, bz - az
    t = ((px - ax) * dx + (pz - az) * dz) / max(dx * dx + dz * dz, 1e-9)
    t = min(1.0, max(0.0, t))
    return math.hypot(px - (ax + t * dx), pz - (az + t * dz))


class Layout:
    """One level in its own frame: the start at the origin facing +z."""

    def __init__(self, level, mode):
        self.level = level
        self.mode = mode
        self.rng = random.Random(level * 7919 + 17)
        k = level - MODES[mode]["first"]
        self.traffic = mode == "Road" and k % 3 == 0
        self.half_x = 18.0 if self.traffic else 15.0
        self.z0, self.z1 = (-16.0, 44.0) if self.traffic else (-8.0, 40.0)
        # The bay: straight ahead for the first levels, then sideways ones as well.
        choices = [0] if k < 3 else [0, 0, 90, -90]
        self.bay_yaw = self.rng.choice(choices)
        if self.bay_yaw == 0:
            self.bay = (round(self.rng.uniform(-4, 4), 2), round(self.rng.uniform(14, 22), 2))
        else:
            side = 1 if self.bay_yaw == 90 else -1
            self.bay = (round(side * self.rng.uniform(6, 8), 2), round(self.rng.uniform(14, 20), 2))
        fx, fz = yaw_dir(self.bay_yaw)
        self.approach = (self.bay[0] - 6.5 * fx, self.bay[1] - 6.5 * fz)
        self.corridor = [(0.0, 0.0), self.approach, self.bay]
        self.taken = []  # (x, z, radius) of placed obstacles
        self.objects = []
        self.n = 0

    def name(self, base):
        self.n += 1
        return "%s%d" % (base, self.n)

    def clear_of_path(self, x, z, r, margin=3.2):
        for a, b in zip(self.corridor, self.corridor[1:]):
            if seg_dist((x, z), a, b) < margin + r:
                return False
        if math.hypot(x - self.bay[0], z - self.bay[1]) < 4.8 + r:
            return False
        # Clear of the slab's edge, and on traffic levels of the lane the traffic drives round.
        edge = self.half_x - (6.3 if self.traffic else 1.5)
        if not (-edge + r < x < edge - r):
            return False
        lo, hi = (-8.0, 34.0) if self.traffic else (self.z0 + 1.5, self.z1 - 1.5)
        if not (lo + r < z < hi - r):
            return False
        return all(math.hypot(x - tx, z - tz) > r + tr + 0.4 for tx, tz, tr in self.taken)

    def add(self, o, x, z, r):
        self.taken.append((x, z, r))
        self.objects.append(o)

    def scatter(self, count, make, r, tries=60):
        for _ in range(count):
            for _ in range(tries):
                x = self.rng.uniform(-self.half_x, self.half_x)
                z = self.rng.uniform(self.z0, self.z1)
                if self.clear_of_path(x, z, r):
                    self.add(make(x, z), x, z, r)
                    break

    def bay_point(self, lx, lz):
        fx, fz = yaw_dir(self.bay_yaw)
        # bay-local x is the right-hand side of its forward direction
        return (self.bay[0] + lx * fz + lz * fx, self.bay[1] - lx * fx + lz * fz)

    def ground(self):
        cx, cz = 0.0, (self.z0 + self.z1) / 2
        size = [2 * self.half_x, 0.5, self.z1 - self.z0]
        g = box("ground", [cx, GROUND_TOP - 0.25, cz], size, MODES[self.mode]["ground"], layer=0)
        return g

    def bay_object(self):
        # The markings: the bay texture stretched once over the bay, open end towards -z.
        lines = [{"name": "bayMarking", "position": [0, 0.01, 0], "components": {"renderer": {
            "mesh": "plane", "params": {"width": 2 * BAY_HALF_WIDTH + 0.2,
                                        "length": 2 * BAY_HALF_LENGTH + 0.2, "fit": 1},
            "materials": ["bayLines"], "castShadows": False}}}]
        zones = []
        for cls, (sx, sz) in zip(["parkingPoint", "parkingPoint1", "parkingPoint2", "parkingPoint3"],
                                 [(-1, 1), (1, 1), (-1, -1), (1, -1)]):
            zones.append({"name": cls, "position": r3([sx * ZONE_X, ZONE_SIZE[1] / 2, sz * ZONE_Z]),
                          "components": {"collider": {"shape": "box", "size": ZONE_SIZE,
                                                      "trigger": True}},
                          "behaviours": [{"class": cls}]})
        o = {"name": "bay", "position": r3([self.bay[0], GROUND_TOP, self.bay[1]]),
             "children": lines + zones}
        if self.bay_yaw:
            o["euler"] = [0, self.bay_yaw, 0]
        return o

    def neighbours(self, chance):
        # Cars parked in the bays either side, and cones at the far corners.
        for side in (-1, 1):
            if self.rng.random() < chance:
                x, z = self.bay_point(side * 3.3, 0)
                paint = self.rng.choice(["parkedPaint1", "parkedPaint2", "parkedPaint3"])
                self.add(parked_car(self.name("parkedCar"), x, z, self.bay_yaw, paint), x, z, 2.2)
        for side in (-1, 1):
            x, z = self.bay_point(side * 1.9, BAY_HALF_LENGTH + 0.9)
            self.add(cone(self.name("cone"), x, z), x, z, 0.3)

    def lane_cones(self, spacing):
        # Cones either side of the way in, the practice course.
        for a, b in zip(self.corridor, self.corridor[1:]):
            dx, dz = b[0] - a[0], b[1] - a[1]
            length = math.hypot(dx, dz)
            if length < 1:
                continue
            ux, uz = dx / length, dz / length
            t = 2.5
            while t < length - 1.0:
                for side in (-1, 1):
                    x, z = a[0] + ux * t + side * 3.0 * uz, a[1] + uz * t - side * 3.0 * ux
                    ok = all(seg_dist((x, z), p, q) >= 2.6 for p, q in
                             zip(self.corridor, self.corridor[1:]))
                    ok = ok and math.hypot(x - self.bay[0], z - self.bay[1]) > 4.0
                    ok = ok and all(math.hypot(x - tx, z - tz) > tr + 0.5 for tx, tz, tr in self.taken)
                    if ok and abs(x) < self.half_x - 0.5 and self.z0 + 0.5 < z < self.z1 - 0.5:
                        self.add(cone(self.name("cone"), x, z), x, z, 0.3)
                t += spacing

    def spinner(self):
        # A tyre on a post that turns slowly, off the driving area.
        for _ in range(40):
            x = self.rng.choice([-1, 1]) * (self.half_x - 1.2)
            z = self.rng.uniform(self.z0 + 2, self.z1 - 2)
            if all(math.hypot(x - tx, z - tz) > tr + 1.2 for tx, tz, tr in self.taken):
                break
        post = standing(self.name("signPost"), x, z, "pillar", {"width": 0.2, "height": 2.5},
                        [0.2, 2.5, 0.2], "signPost")
        spin = {"name": self.name("spinner"), "position": r3([x, GROUND_TOP + 2.9, z]),
                "behaviours": [{"class": "watertire", "fields": {"body": "./tyre", "speed": 90}}],
                "children": [{"name": "tyre", "euler": [0, 0, 90], "components": {"renderer": {
                    "mesh": "wheel", "params": {"radius": 0.6, "width": 0.35},
                    "materials": ["tyre"]}}}]}
        self.add(post, x, z, 0.3)
        self.objects.append(spin)

    def traffic_loop(self):
        # Two cars round the lot; each has its own route that starts at the corner ahead of
        # it, as a driver heads for the first waypoint of its route.
        level = "lv%d" % self.level
        xs, zlo, zhi = self.half_x - 4.5, self.z0 + 4.0, self.z1 - 4.0
        pts = [(xs, zlo), (xs, zhi), (-xs, zhi), (-xs, zlo)]
        for n, ahead in enumerate([1, 3]):
            order = [pts[(ahead + i) % 4] for i in range(4)]
            route = "route%d" % (n + 1)
            self.objects.append({
                "name": route, "behaviours": [{"class": "PathScript",
                                               "fields": {"rayColor": "#ffcc00"}}],
                "children": [{"name": "wp%d" % i, "position": r3([x, 0, z])}
                             for i, (x, z) in enumerate(order)]})
            a, b = pts[(ahead - 1) % 4], pts[ahead]
            heading = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
            p = (a[0] + 0.3 * (b[0] - a[0]), a[1] + 0.3 * (b[1] - a[1]))
            self.objects.append({
                "prefab": "traffic_car", "name": "trafficCar%d" % (n + 1),
                "position": r3([p[0], GROUND_TOP, p[1]]), "euler": [0, round(heading, 2), 0],
                "components": {"traffic": {"route": level + "/" + route, "speed": 5}},
                "children": [{"name": "Body", "components": {"renderer": {
                    "materials": ["trafficPaint", "carGlass"]}}}]})

    def build(self):
        rng = self.rng
        if self.mode == "Practice":
            self.neighbours(0.5)
            self.lane_cones(rng.choice([3.0, 3.5, 4.0]))
            self.scatter(rng.randint(1, 3), lambda x, z: barrier(
                self.name("barrier"), x, z, 2.4, 1.0, 0.4, "barrier", rng.choice([0, 90])), 1.3)
            if self.level % 4 == 1:
                self.spinner()
        elif self.mode == "Basement":
            self.neighbours(0.85)
            # Walls round the floor and a grid of pillars that keeps clear of the way in.
            hx, zl = self.half_x - 0.3, self.z1 - self.z0
            zc = (self.z0 + self.z1) / 2
            for side, nm in ((-1, "wallLeft"), (1, "wallRight")):
                self.add(box(nm, [side * hx, GROUND_TOP + 1.6, zc], [0.4, 3.2, zl], "wall"),
                         side * hx, zc, 0.2)
            self.objects.append(box("wallBack", [0, GROUND_TOP + 1.6, self.z0 + 0.3],
                                    [2 * self.half_x, 3.2, 0.4], "wall"))
            self.objects.append(box("wallFront", [0, GROUND_TOP + 1.6, self.z1 - 0.3],
                                    [2 * self.half_x, 3.2, 0.4], "wall"))
            step = rng.choice([6.0, 7.0, 8.0])
            offset = rng.uniform(0, step)
            for px in (-9.5, -4.0, 4.0, 9.5):
                z = self.z0 + 2.5 + offset
                while z < self.z1 - 2.5:
                    if self.clear_of_path(px, z, 0.6, margin=2.8):
                        self.add(pillar(self.name("pillar"), px, z), px, z, 0.6)
                    z += step
            self.scatter(rng.randint(1, 3), lambda x, z: parked_car(
                self.name("parkedCar"), x, z, rng.choice([0, 90, 180, -90]),
                rng.choice(["parkedPaint1", "parkedPaint2", "parkedPaint3"])), 2.3)
        else:
            self.neighbours(0.6)
            self.scatter(rng.randint(1, 3), lambda x, z: barrier(
                self.name("jerseyBarrier"), x, z, 3.0, 0.8, 0.6, "concreteBarrier",
                rng.choice([0, 90])), 1.6)
            self.scatter(rng.randint(2, 5), lambda x, z: bollard(self.name("bollard"), x, z), 0.2)
            self.scatter(rng.randint(0, 2), lambda x, z: parked_car(
                self.name("parkedCar"), x, z, rng.choice([0, 180]),
                rng.choice(["parkedPaint1", "parkedPaint2", "parkedPaint3"])), 2.3)
            # Dashes down the way in.
            for i, t in enumerate(range(3, int(self.approach[1]) - 2, 4)):
                self.objects.append(box("dash%d" % (i + 1), [self.approach[0] * t / max(self.approach[1], 1),
                                                               0.01 + GROUND_TOP, t],
                                        [0.15, 0.02, 1.6], "lineWhite", layer=0, solid=False))
            if self.traffic:
                self.traffic_loop()
            if self.level % 5 == 2:
                self.spinner()
        # Land round the slab, without a collider: only looks.
        around = {"name": "surroundings", "position": [0, round(GROUND_TOP - 0.12, 3), 16],
                  "components": {"renderer": {"mesh": "plane", "params": {"width": 400, "length": 400},
                                              "materials": [MODES[self.mode]["around"]],
                                              "castShadows": False}}}
        return [self.ground(), around, self.bay_object()] + self.objects


def level_object(level, row, mode):
    lay = Layout(level, mode)
    return {"name": "lv%d" % level, "active": False, "position": r3(row["pos"]),
            "euler": [0, row["heading"], 0], "children": lay.build()}


# ---- cars, cameras, UI ----------------------------------------------------------------

SPAWN = [0, -200, 0]  # where the cars wait when no level is chosen


def cars():
    out = []
    for i, prefab in enumerate(CAR_PREFABS):
        out.append({"prefab": prefab, "name": "car%d" % (i + 1), "tag": "Player",
                    "active": i == 0, "position": SPAWN,
                    "components": {"engineSound": {}, "sound": {
                        "onCollision": "crash", "layers": [8], "tags": ["Traffic Car"]}},
                    "behaviours": [{"class": "PlayerDetection", "fields": {"detectColor": ["crash"]}}]})
    return out


def cameras():
    out = []
    for name, mode in (("driveCam", "chase"), ("driveCam1", "top"), ("driveCam2", "driver"),
                       ("driveCam3", "side")):
        out.append({"name": name, "active": name == "driveCam",
                    "components": {"camera": {"fov": 60, "near": 0.1, "far": 3000},
                                   "vehicleCamera": {"mode": mode}}})
    return out


def rect(anchor, pivot, pos, size):
    return {"anchor": anchor, "pivot": pivot, "pos": pos, "size": size}


def label(name, text, size, pos=None, color="#ffffff", anchor=(0.5, 0.5), box=(800, 100)):
    o = {"name": name, "components": {"label": {"text": text, "size": size, "color": color}}}
    if pos is not None:
        o["components"]["rect"] = rect(list(anchor), [0.5, 0.5], pos, list(box))
    return o


def button(name, controller, pos, text, color, size=(230, 110), anchor=(0.5, 0.5),
           pivot=(0.5, 0.5), icon=None, text_size=44):
    face = label("text", text, text_size) if icon is None else {"name": "icon", "components": {
        "rect": rect([0.5, 0.5], [0.5, 0.5], [0, 0], [70, 70]),
        "image": {"color": "#ffffff", "shape": icon}}}
    return {"name": name, "components": {
        "rect": rect(list(anchor), list(pivot), list(pos), list(size)),
        "image": {"color": color, "cornerRadius": 22},
        "button": {"onClick": "%s.%s" % (controller, name)}},
        "children": [face]}


def panel(name, controller, title, title_color, buttons, extra=(), sound=None):
    box_ = {"name": "box", "components": {
        "rect": rect([0.5, 0.5], [0.5, 0.5], [0, 20], [920, 640]),
        "image": {"color": "#1d2633f0", "cornerRadius": 36}},
        "children": [label("title", title, 78, [0, -220], title_color, box=(860, 110))]
        + list(extra) + buttons}
    # The dimmed backdrop takes the taps meant for the controls under the panel.
    components = {"image": {"color": [0, 0, 0, 0.55]}}
    if sound:
        components["sound"] = {"onEnable": sound}
    return {"name": name, "active": False, "components": components,
            "behaviours": [{"class": "Panel_Ads"}], "children": [box_]}


def pedal_label(text):
    # Above the pedal, so the finger on it does not hide it.
    return {"name": "label", "components": {
        "rect": rect([0.5, 0], [0.5, 1], [0, -8], [190, 48]),
        "label": {"text": text, "size": 36, "color": "#ffffff", "raycastTarget": False}}}


def canvas(controller):
    green, blue, grey, orange = "#2e9c4a", "#2f6fd6", "#5c6470", "#e8862a"
    my_buttons = {"name": "myButtons", "children": [
        button("pause", controller, (-40, 40), "", "#00000099", (140, 140), (1, 0), (1, 0),
               "pause"),
        button("cameras", controller, (-40, 200), "CAM", "#00000099", (140, 140), (1, 0), (1, 0),
               text_size=34),
    ]}
    drive_buttons = {"name": "driveButtons", "components": {"driveControls": {}}, "children": [
        {"name": "steeringImg", "components": {
            "rect": rect([0, 1], [0, 1], [70, -50], [380, 380]),
            "image": {"color": "#e8e8e8", "shape": "wheel"},
            "steeringWheel": {"maxAngle": 450, "returnSpeed": 720}}},
        {"name": "brakePedal", "components": {
            "rect": rect([1, 1], [1, 1], [-290, -50], [190, 220]),
            "image": {"color": "#3a3f47", "shape": "pedal"},
            "pedal": {"role": "brake"}}, "children": [pedal_label("BRAKE")]},
        {"name": "gasPedal", "components": {
            "rect": rect([1, 1], [1, 1], [-60, -50], [190, 300]),
            "image": {"color": "#3a3f47", "shape": "pedal"},
            "pedal": {"role": "gas"}}, "children": [pedal_label("GAS")]},
    ]}
    meter = {"name": "parkMeter", "components": {"rect": rect([0.5, 0], [0.5, 0], [0, 30], [540, 70])},
             "children": [
                 {"name": "parkMeterBack", "components": {
                     "image": {"color": "#00000090", "cornerRadius": 14, "raycastTarget": False}}},
                 {"name": "parkImg", "components": {
                     "rect": rect([0.5, 0.5], [0.5, 0.5], [0, 0], [520, 50]),
                     "image": {"color": "#36d15a", "fill": 0, "fillMethod": "horizontal",
                               "cornerRadius": 10, "raycastTarget": False}}},
                 label("parkLabel", "PARK", 34)]}
    score = [label("coinsLabel", "REWARD", 44, [0, -90], "#c9d3e0", box=(600, 70)),
             label("LevelScore", "0", 96, [0, 0], "#ffd84a", box=(600, 120))]
    complete = panel("completepanel", controller, "LEVEL COMPLETE", "#7be08f", [
        button("home", controller, (-270, 200), "HOME", grey),
        button("restart", controller, (0, 200), "RETRY", orange),
        button("next", controller, (270, 200), "NEXT", green)], score, sound="complete")
    fail = panel("failPanel", controller, "LEVEL FAILED", "#ff6b5b", [
        button("home", controller, (-150, 120), "HOME", grey),
        button("restart", controller, (150, 120), "RETRY", orange)])
    pause = panel("pasuePanel", controller, "PAUSED", "#ffffff", [
        button("resume", controller, (0, -60), "RESUME", green, (420, 110)),
        button("restart", controller, (-270, 130), "RETRY", orange),
        button("home", controller, (0, 130), "HOME", grey),
        button("more", controller, (270, 130), "MORE", blue)])
    return {"name": "Canvas", "components": {"canvas": {}},
            "children": [my_buttons, drive_buttons, meter, {"prefab": "play_hud"}, complete, fail, pause]}


def scene(mode, rows):
    info = MODES[mode]
    controller = mode + "ModeController"
    first = info["first"]
    fields = {"completepanel": "completepanel", "pasuePanel": "pasuePanel",
              "failPanel": "failPanel", "driveButtons": "driveButtons",
              "myButtons": "myButtons", "driveCam": "driveCam", "driveCam1": "driveCam1",
              "driveCam2": "driveCam2", "driveCam3": "driveCam3", "steeringImg": "steeringImg"}
    for level in range(first, first + 21):
        fields["lv%d" % level] = "lv%d" % level
    for i in range(9):
        fields["car%d" % (i + 1)] = "car%d" % (i + 1)
    for i in range(5):
        fields["skybox%d" % (i + 1)] = "skybox%d" % (i + 1)
    fields.update({"parkImg": "parkImg", "click": "click", "LevelScore": "LevelScore"})
    objects = [
        # First in the hierarchy: its scene start shows the level before the cars start.
        {"name": "GameController", "behaviours": [{"class": controller, "fields": fields}]},
        {"name": "light", "euler": [50, -30, 0],
         "components": {"light": {"color": "#fff4e0", "intensity": 1.1, "ambient": 0.35}}},
        {"name": "Click", "components": {"audioSource": {}}},
        box("spawnPad", [SPAWN[0], SPAWN[1] + GROUND_TOP - 0.25, SPAWN[2]], [20, 0.5, 20],
            info["ground"], layer=0),
    ] + cameras() + cars()
    objects += [level_object(level, rows[level], mode) for level in range(first, first + 21)]
    objects.append(canvas(controller))
    return {"name": mode, "skybox": "skybox1", "materials": materials(), "objects": objects}


def dump(value, indent=0, width=100):
    """JSON with every value that fits on one line kept on one line."""
    flat = json.dumps(value, separators=(", ", ": "))
    if len(flat) + indent + 24 <= width or not isinstance(value, (dict, list)) or not value:
        return flat
    pad, inner = " " * indent, " " * (indent + 1)
    if isinstance(value, list):
        items = [inner + dump(v, indent + 1, width) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    items = [inner + json.dumps(k) + ": " + dump(v, indent + 1, width) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + pad + "}"


# ---- the end-to-end script of one Road level ------------------------------------------

def world_point(level_obj, local):
    x, y, z = level_obj["position"]
    a = math.radians(level_obj["euler"][1])
    lx, ly, lz = local
    return [x + lx * math.cos(a) + lz * math.sin(a), y + ly, z - lx * math.sin(a) + lz * math.cos(a)]


def num(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def road_script(doc, level=45):
    lv = next(o for o in doc["objects"] if o["name"] == "lv%d" % level)
    bay = next(c for c in lv["children"] if c["name"] == "bay")
    hit = next(c for c in lv["children"] if c.get("layer") == 8)
    heading = lv["euler"][1]
    bx, by, bz = world_point(lv, bay["position"])
    ox, oy, oz = world_point(lv, [hit["position"][0], GROUND_TOP, hit["position"][2]])
    bay_heading = heading + bay.get("euler", [0, 0, 0])[1]
    px, py, pz = lv["position"]
    esc = lambda v: num(v).replace(".", "\\.")
    heading_re = ("%.1f" % heading).replace(".", "\\.")
    return f"""# Written by tools/gen_gameplay_scenes.py from the Road scene it writes.
# Level {level} from the menus: the car starts at the level's start, parks in the bay for the
# reward and the level mark, and after a restart crashes into an obstacle ({hit["name"]}).
store lv{level - 1} 1
store TotalScore 500
wait 5.2
tap play
frames 1
tap roadParking
# the level list hides its locks in its first frame
frames 2
tap level{level}
wait 5.2
print
#expect: "scene":"Road",.*"timeScale":1\.0,
print car1
#expect: "name":"car1",.*"position":\[{esc(px)},[-0-9.]+,{esc(pz)}[0-9]*\],"euler":\[-?0\.0,{heading_re},-?0\.0\]
print lv{level}
#expect: "name":"lv{level}",.*"active":true
teleport car1 {num(bx)} {num(by + 0.05)} {num(bz)} {num(bay_heading)}
frames 260
print completepanel
#expect: "name":"completepanel",.*"active":true
print
#expect: "timeScale":0\.01,"store":\{{"TotalScore":1500,"lv{level - 1}":1,"lv{level}":1\}}
# the full-screen ad of the panel closes itself after three seconds
wait 3.5
tap completepanel/restart
frames 2
print car1
#expect: "position":\[{esc(px)},[-0-9.]+,{esc(pz)}[0-9]*\].*"kinematic":false
print completepanel
#expect: "name":"completepanel",.*"active":false
teleport car1 {num(ox)} {num(oy + 0.05)} {num(oz)} {num(heading)}
frames 2
print car1
#expect: "name":"car1",.*"kinematic":true
frames 80
print failPanel
#expect: "name":"failPanel",.*"active":false
frames 15
print failPanel
#expect: "name":"failPanel",.*"active":true
print
#expect: "timeScale":0\.01,"store":\{{"TotalScore":1500,
wait 3.5
tap failPanel/restart
frames 2
print car1
#expect: "position":\[{esc(px)},[-0-9.]+,{esc(pz)}[0-9]*\].*"kinematic":false
print failPanel
#expect: "name":"failPanel",.*"active":false
print
#expect: "scene":"Road",.*"timeScale":1\.0,
"""


def every_bay_script(docs):
    lines = ["# Written by tools/gen_gameplay_scenes.py from the scenes it writes.",
             "# Every level from the menus: the car set down centred in the bay completes the level."]
    for mode, button in (("Practice", "practiceParking"), ("Basement", "basementParking"),
                         ("Road", "roadParking")):
        first = MODES[mode]["first"]
        for level in range(first, first + 21):
            lv = next(o for o in docs[mode]["objects"] if o["name"] == "lv%d" % level)
            bay = next(c for c in lv["children"] if c["name"] == "bay")
            bx, by, bz = world_point(lv, bay["position"])
            heading = lv["euler"][1] + bay.get("euler", [0, 0, 0])[1]
            if level != first:
                lines.append("store lv%d 1" % (level - 1))
            lines += ["wait 5.2", "tap play", "frames 1", "tap " + button, "frames 2",
                      "tap level%d" % level, "wait 5.2",
                      "teleport car1 %s %s %s %s" % (num(bx), num(by + 0.05), num(bz), num(heading)),
                      "frames 240", "print completepanel",
                      '#expect: "name":"completepanel",.*"active":true', "print car1",
                      '#expect: "name":"car1",.*"kinematic":false',
                      "wait 3.5", "tap completepanel/home", "frames 1"]
    return "\n".join(lines) + "\n"


def nine_cars_script(doc, level=45):
    lv = next(o for o in doc["objects"] if o["name"] == "lv%d" % level)
    bay = next(c for c in lv["children"] if c["name"] == "bay")
    bx, by, bz = world_point(lv, bay["position"])
    heading = lv["euler"][1] + bay.get("euler", [0, 0, 0])[1]
    lines = ["# Written by tools/gen_gameplay_scenes.py from the Road scene it writes.",
             "# Each of the nine cars, taken from the garage into level %d, parks in its bay." % level,
             "store lv%d 1" % (level - 1)] + ["store car%d 1" % k for k in range(2, 10)]
    for k in range(9):
        lines += ["wait 5.2", "tap shop", "frames 2"] + ["tap RightArrow", "frames 1"] * k
        lines += ["tap btnNext", "frames 2", "tap roadParking", "frames 2", "tap level%d" % level,
                  "wait 5.2", "print car%d" % (k + 1),
                  '#expect: "name":"car%d",.*"active":true' % (k + 1),
                  "teleport car%d %s %s %s %s" % (k + 1, num(bx), num(by + 0.05), num(bz), num(heading)),
                  "frames 240", "print completepanel",
                  '#expect: "name":"completepanel",.*"active":true',
                  "wait 3.5", "tap completepanel/home", "frames 1"]
    return "\n".join(lines) + "\n"


def traffic_script(doc, level=46):
    lv = next(o for o in doc["objects"] if o["name"] == "lv%d" % level)
    car = next(c for c in lv["children"] if c.get("name") == "trafficCar1")
    # Stand in the lane 16 m ahead of the first traffic car, facing it.
    cx, _, cz = car["position"]
    x, y, z = world_point(lv, [cx, GROUND_TOP, cz + 16])
    heading = (lv["euler"][1] + 180) % 360
    return "\n".join([
        "# Written by tools/gen_gameplay_scenes.py from the Road scene it writes.",
        "# Level %d: a car standing in the traffic lane is hit, frozen, and the level fails." % level,
        "store lv%d 1" % (level - 1),
        "wait 5.2", "tap play", "frames 1", "tap roadParking", "frames 2",
        "tap level%d" % level, "wait 5.2",
        "teleport car1 %s %s %s %s" % (num(x), num(y + 0.05), num(z), num(heading)),
        "wait 8",
        "print car1", '#expect: "name":"car1",.*"kinematic":true',
        "print failPanel", '#expect: "name":"failPanel",.*"active":true',
        "print", '#expect: "timeScale":0\\.01,',
    ]) + "\n"


def start_script(doc, level=45):
    lv = next(o for o in doc["objects"] if o["name"] == "lv%d" % level)
    px, _, pz = lv["position"]
    esc = lambda v: num(v).replace(".", "\\.")
    heading_re = ("%.1f" % lv["euler"][1]).replace(".", "\\.")
    return "\n".join([
        "# Written by tools/gen_gameplay_scenes.py from the Road scene it writes.",
        "# Level %d from the menus: the level's start, the in-play buttons, a restart." % level,
        "store lv%d 1" % (level - 1),
        "wait 5.2", "tap play", "frames 1", "tap roadParking",
        "# the level list hides its locks in its first frame",
        "frames 2", "tap level%d" % level, "wait 5.2",
        "print", '#expect: "scene":"Road",.*"timeScale":1\\.0,',
        "print car1",
        '#expect: "name":"car1",.*"position":\\[%s,[-0-9.]+,%s[0-9]*\\],"euler":\\[-?0\\.0,%s,-?0\\.0\\]'
        % (esc(px), esc(pz), heading_re),
        "print lv%d" % level, '#expect: "name":"lv%d",.*"active":true' % level,
        "print lv%d" % (level + 1), '#expect: "name":"lv%d",.*"active":false' % (level + 1),
        "print parkImg", '#expect: "name":"parkImg",.*"fill":0\\.0,',
        "tap cameras", "frames 1",
        "print driveCam1", '#expect: "name":"driveCam1",.*"active":true',
        "print driveCam", '#expect: "name":"driveCam",.*"active":false',
        "tap pause", "frames 1",
        "print", '#expect: "timeScale":0\\.01,.*"banners":\\[[^]]+\\]',
        "print steeringImg", '#expect: "name":"steeringImg",.*"active":false,.*"enabled":false',
        "# the pause panel's full-screen ad closes itself after three seconds",
        "wait 3.5", "tap pasuePanel/resume", "frames 1",
        "print", '#expect: "timeScale":1\\.0,',
        "print steeringImg", '#expect: "name":"steeringImg",.*"active":true,.*"enabled":true',
        "tap pause", "wait 3.5", "tap pasuePanel/restart", "frames 2",
        "print", '#expect: "scene":"Road",.*"timeScale":1\\.0,',
        "print driveCam", '#expect: "name":"driveCam",.*"active":true',
        "print lv%d" % level, '#expect: "name":"lv%d",.*"active":true' % level,
    ]) + "\n"


def main():
    rows = placements()
    docs = {}
    for mode in MODES:
        doc = scene(mode, rows)
        path = SCENES / (mode + ".json")
        path.write_text(dump(doc) + "\n")
        print("wrote", path.relative_to(ROOT))
        docs[mode] = doc
    for name, text in (("gameplay_road_start.script", start_script(docs["Road"])),
                       ("gameplay_road45.script", road_script(docs["Road"])),
                       ("gameplay_every_bay.script", every_bay_script(docs)),
                       ("gameplay_nine_cars.script", nine_cars_script(docs["Road"])),
                       ("gameplay_traffic_crash.script", traffic_script(docs["Road"]))):
        (E2E / name).write_text(text)
        print("wrote", (E2E / name).relative_to(ROOT))


if __name__ == "__main__":
    main()
