"""Reads the files of the garden day as other programs would, on its own, and compares them with the model that the
day's answers describe (day.json) and with what quillmere-cli (its path the first argument) reads back from them."""
import collections, csv, json, re, subprocess, sys, xml.etree.ElementTree as ET, zipfile

day = json.load(open("day.json", encoding="utf-8"))
model = day["model_info"]
cli = sys.argv[1]
INCH = 0.0254

def read_back(path):
    return json.loads(subprocess.run([cli, "info", path, "--json"], capture_output=True, check=True).stdout)

# DXF: the group pairs, the layer table, the entities and the header, read section by section.
lines = open("garden-day.dxf", encoding="utf-8").read().split("\n")
assert lines[-1] == "" and len(lines) % 2 == 1, "a DXF is pairs of lines"
pairs = list(zip(lines[0:-1:2], lines[1:-1:2]))
section, header, layers, entities, on_layer, variable = None, {}, {}, collections.Counter(), collections.Counter(), None
for n, (code, value) in enumerate(pairs):
    if code == "0" and value == "SECTION":
        section = pairs[n + 1][1]
    elif section == "HEADER" and code == "9":
        variable = value
    elif section == "HEADER" and variable:
        header.setdefault(variable, {})[code] = value
    elif section == "TABLES" and code == "0" and value == "LAYER":
        fields = {}
        for c, v in pairs[n + 1:]:
            if c == "0": break
            fields[c] = v
        layers[fields["2"]] = fields
    elif section == "ENTITIES" and code == "0" and value not in ("ENDSEC", "EOF"):
        entities[value] += 1
    elif section == "ENTITIES" and code == "8":
        on_layer[value] += 1
assert header["$ACADVER"]["1"] == "AC1009", header
assert header["$INSUNITS"]["70"] == "6", "the garden is drawn in metres"
tags = {tag["name"]: tag for tag in model["tags"]}
assert set(layers) == {"0"} | set(tags), (sorted(layers), sorted(tags))
for name, tag in tags.items():
    assert (int(layers[name]["62"]) < 0) == (not tag["visible"]), (name, layers[name])
assert set(on_layer) <= set(layers), set(on_layer) - set(layers)
assert sum(on_layer.values()) == sum(entities.values())
assert set(entities) == {"LINE", "3DFACE"} and entities["3DFACE"] > 100_000, entities
# The first three corners of each 3DFACE; the fourth repeats the third.
CORNER_CODES, face_corners = {"10", "20", "30", "11", "21", "31", "12", "22", "32"}, []
for n, (code, value) in enumerate(pairs):
    if code == "0" and value == "3DFACE":
        fields = {}
        for c, v in pairs[n + 1:n + 16]:
            if c == "0": break
            fields[c] = float(v) if c in CORNER_CODES else v
        face_corners.append([[fields[f"{axis}{corner}"] for axis in (1, 2, 3)] for corner in range(3)])
assert len(face_corners) == entities["3DFACE"]
# Every face stands wider than the model's tolerance, 0.001", at each corner: a corner nearer to the side across it
# than that lies on the side, and the face has no area that a drawing can keep.
TOLERANCE_M = 0.001 * INCH
def narrowest(a, b, c):
    u, v = [q - p for p, q in zip(a, b)], [q - p for p, q in zip(a, c)]
    doubled = sum(x * x for x in (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])) ** 0.5
    return doubled / max(sum((q - p) ** 2 for p, q in zip(start, end)) ** 0.5 for start, end in ((a, b), (b, c), (c, a)))
thin = [face for face in face_corners if narrowest(*face) <= TOLERANCE_M]
assert not thin, (len(thin), thin[:3])
extents = [[float(header[corner][code]) for code in ("10", "20", "30")] for corner in ("$EXTMIN", "$EXTMAX")]
dxf_back = read_back("garden-day.dxf")
assert not dxf_back["warnings"], dxf_back["warnings"]
assert sorted(dxf_back["tags"]) == sorted(tags), dxf_back["tags"]
for mine, its in zip(extents, (dxf_back["bounds"]["min"], dxf_back["bounds"]["max"])):
    assert all(abs(a - b) < 1e-5 for a, b in zip(mine, its)), (mine, its)

# COLLADA: units, references, the shared plants as library nodes placed once for each plant, and the surface.
C = "{http://www.collada.org/2005/11/COLLADASchema}"
def surface_m2(root):
    total = 0.0
    for mesh in root.iter(C + "mesh"):
        arrays = {s.get("id"): [float(x) for x in s.find(C + "float_array").text.split()] for s in mesh.iter(C + "source")}
        points = arrays[mesh.find(C + "vertices").find(C + "input").get("source")[1:]]
        for group in mesh.iter(C + "polylist"):
            inputs = group.findall(C + "input")
            stride = 1 + max(int(i.get("offset")) for i in inputs)
            offset = next(int(i.get("offset")) for i in inputs if i.get("semantic") == "VERTEX")
            corners = [int(x) for x in group.find(C + "p").text.split()][offset::stride]
            at = 0
            for count in map(int, group.find(C + "vcount").text.split()):
                loop = [points[3 * i:3 * i + 3] for i in corners[at:at + count]]
                at += count
                normal = [0.0, 0.0, 0.0]
                for a, b in zip(loop, loop[1:] + loop[:1]):
                    normal[0] += (a[1] - b[1]) * (a[2] + b[2])
                    normal[1] += (a[2] - b[2]) * (a[0] + b[0])
                    normal[2] += (a[0] - b[0]) * (a[1] + b[1])
                total += 0.5 * sum(x * x for x in normal) ** 0.5
    return total * INCH * INCH

dae = ET.parse("garden-day.dae").getroot()
unit = dae.find(C + "asset").find(C + "unit")
assert (unit.get("name"), float(unit.get("meter"))) == ("inch", INCH), unit.attrib
assert dae.find(C + "asset").find(C + "up_axis").text == "Z_UP"
ids = {e.get("id") for e in dae.iter() if e.get("id")}
dangling = [ref for e in dae.iter() for key in ("url", "source", "target") if (ref := e.get(key, "")).startswith("#") and ref[1:] not in ids]
assert not dangling, dangling[:5]
shared = [d for d in model["definitions"] if d["instances"] >= (2 if d["group"] else 1)]
assert len(dae.findall(f"{C}library_nodes/{C}node")) == len(shared)
assert len(list(dae.iter(C + "instance_node"))) == sum(d["instances"] for d in shared)
dae_back = read_back("garden-day.dae")
assert dae_back["counts"]["components"] == len(shared), dae_back["counts"]
assert dae_back["counts"]["groups"] == sum(1 for d in model["definitions"] if d["group"] and d["instances"] == 1)
for mine, its in zip(extents, (dae_back["bounds"]["min"], dae_back["bounds"]["max"])):
    assert all(abs(a - b) < 1e-5 for a, b in zip(mine, its)), ("COLLADA and DXF bounds", mine, its)
subprocess.run([cli, "convert", "garden-day.dae", "again.dae"], capture_output=True, check=True)
written, rewritten = surface_m2(dae), surface_m2(ET.parse("again.dae").getroot())
assert written > 1000 and abs(written - rewritten) < 1e-9 * written, (written, rewritten)

# KMZ: the entries, the model and its textures where the KML and the COLLADA point, and the same model read back.
kmz = zipfile.ZipFile("garden-day.kmz")
names = kmz.namelist()
assert names[:2] == ["doc.kml", "models/garden-day.dae"], names[:3]
assert all(entry.compress_type == zipfile.ZIP_DEFLATED for entry in kmz.infolist()), "every entry is packed"
assert len(names) > 2, "the textures are there"
kml = ET.fromstring(kmz.read("doc.kml"))
K = "{http://www.opengis.net/kml/2.2}"
assert kml.find(f"{K}Placemark/{K}Model/{K}Link/{K}href").text == "models/garden-day.dae"
assert kmz.read("models/garden-day.dae") == open("garden-day.dae", "rb").read()
for image in dae.iterfind(f"{C}library_images/{C}image/{C}init_from"):
    assert "models/" + image.text in names, image.text
kmz_back = read_back("garden-day.kmz")
for key in ("components", "faces", "edges", "vertices"):
    assert kmz_back["counts"][key] == dae_back["counts"][key], (key, kmz_back["counts"], dae_back["counts"])
assert kmz_back["counts"]["instances"] == dae_back["counts"]["instances"] + 1, "the placemark's group"

# The planting list counts each plant of the model, and the quantities are those of what was built.
placed = collections.Counter()
for definition in model["definitions"]:
    if not definition["group"] and "existing" not in definition["name"]:
        placed[definition["name"]] += definition["instances"]
for row in csv.DictReader(open("garden-day-plants.csv", encoding="utf-8")):
    botanical = row["botanical_name"].removesuffix(" (hedge)")
    count = sum(n for name, n in placed.items() if name == botanical or name.startswith(botanical + " "))
    assert int(row["count"]) == count, (row["botanical_name"], row["count"], count)
quantity = {(r["category"], r["measure"], r["unit"]): float(r["quantity"])
            for r in csv.DictReader(open("garden-day-quantities.csv", encoding="utf-8"))}
assert quantity[("retaining wall", "length", "m")] == round(day["wall"]["length_m"], 3), quantity
assert quantity[("steps", "steps", "pcs")] == day["steps"]["count"]
assert quantity[("steel", "length", "m")] == round(day["path"]["edging_m"], 3)
net = quantity[("earthworks", "fill", "m3")] - quantity[("earthworks", "cut", "m3")]
assert abs(quantity[("earthworks", "net (fill - cut)", "m3")] - net) <= 0.001, "each figure rounded on its own"

# The plan sheet: one A3 page across, whose scale bar is as long on paper as the scale makes its metres.
info = subprocess.run(["pdfinfo", "garden-day-plan.pdf"], capture_output=True, text=True, check=True).stdout
assert re.search(r"Pages:\s+1\n", info) and "1190.55 x 841.89 pts (A3)" in info, info
subprocess.run(["qpdf", "--qdf", "--object-streams=disable", "garden-day-plan.pdf", "plan-qdf.pdf"], check=True)
page = open("plan-qdf.pdf", encoding="latin-1").read()
number = r"(-?[0-9.]+)"
bars = collections.defaultdict(list)
for x0, y0, x1, _, _, y1, _, _ in re.findall(" ".join([number] * 2) + " m " + " l ".join([" ".join([number] * 2)] * 3) + " l h", page):
    bars[(y0, y1)].append((float(x0), float(x1)))
bar = max((v for v in bars.values() if all(b[0] == a[1] for a, b in zip(sorted(v), sorted(v)[1:]))), key=len)
metres = float(re.search(r"\(([0-9]+) m\) Tj", page).group(1))
length_pt = max(x for _, x in bar) - min(x for x, _ in bar)
assert abs(length_pt - metres / day["scale"] * 1000 / 25.4 * 72) < 0.01, (bar, metres, length_pt)
