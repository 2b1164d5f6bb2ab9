// The lab's live page. Every text that comes from a station is set with textContent (never as
// markup); the table draws only the rows on screen, and changes are drawn once per frame.
"use strict";

const COLUMNS = ["item", "bus", "vendor", "product", "serial", "location", "vendor_id", "vendor_name", "product_id", "product_name"];
const COL = Object.fromEntries(COLUMNS.map((name, i) => [name, i]));
const MARK_MS = 2500;
const FEED_LENGTH = 100;
const SHOWN_TEXT = 300; // a cell shows at most this much of a station's text

const lab = { stations: new Map(), names: [], namesDirty: false, devices: 0, root: "" };
const view = { order: [], offsets: [], total: 0, devicesShown: 0, queryVersion: 0, query: parseQuery(""), selected: null,
               rowsDirty: true, drawDirty: true, frame: 0 };
const marks = new Map(); // row key -> expiry time
const page = { state: "connecting", lastChange: null, brokerLost: false, source: null, loading: false, pending: [],
               reloadAgain: false, streamStart: null, snapshot: null, applied: false };
const $ = (id) => document.getElementById(id);

function clip(text, length = SHOWN_TEXT) {
  const s = text == null ? "" : String(text);
  return s.length > length ? s.slice(0, length) + "\u2026" : s;
}

// ---- the search: free words over station, product, serial and item; NAME=VALUE and NAME~=PATTERN
function parseQuery(text) {
  const words = [], conditions = [];
  for (const token of text.trim().split(/\s+/).filter(Boolean)) {
    const match = /^([A-Za-z_]+)(~=|=)(.*)$/.exec(token);
    if (match) conditions.push(condition(match[1].toLowerCase(), match[2], match[3]));
    else words.push(token.toLowerCase());
  }
  return { text, words, conditions, empty: words.length === 0 && conditions.length === 0 };
}

function patternTest(pattern) {
  const source = pattern.replace(/[.+^${}()|[\]\\]/g, "\\$&").replace(/\*/g, ".*").replace(/\?/g, ".");
  const re = new RegExp("^" + source + "$", "i");
  return (value) => re.test(value);
}

function numberOf(text) {
  const t = text.trim().toLowerCase();
  if (/^0x[0-9a-f]+$/.test(t)) return parseInt(t, 16);
  if (/^[0-9]+$/.test(t)) return parseInt(t, 10);
  return null;
}

function condition(name, op, value) {
  const lower = value.toLowerCase();
  const equal = op === "~=" ? patternTest(value) : (v) => v.toLowerCase() === lower;
  if (name === "station") return { station: true, test: (s) => equal(s.name) };
  if (name === "state") return { station: true, test: (s) => s.state === lower };
  if (name === "vendor" || name === "product") {
    const id = COL[name + "_id"], named = COL[name + "_name"], column = COL[name], wanted = numberOf(value);
    return { station: false, test: (d) =>
      (op === "=" && wanted !== null && d.line[id] !== "" && numberOf(d.line[id]) === wanted) ||
      equal(d.line[named]) || equal(d.line[column]) };
  }
  if (name === "item") {
    const wanted = op === "=" ? lower.replace(/^0+/, "") : null;
    return { station: false, test: (d) => wanted !== null ? d.item.replace(/^0+/, "") === wanted : equal(d.item) };
  }
  if (name in COL) return { station: false, test: (d) => equal(d.line[COL[name]]) };
  return { station: false, test: () => false, unknown: name };
}

function deviceMatches(query, station, device) {
  for (const c of query.conditions) if (!c.station && !c.test(device)) return false;
  for (const w of query.words)
    if (!station.lower.includes(w) && !device.lower.includes(w)) return false;
  return true;
}

// ---- the lab as the page holds it
// A device of the page: `fields` are its 10 columns (the snapshot's since after them), kept as they came.
class Device {
  constructor(station, fields, since) {
    this.station = station.name;
    this.item = fields[0];
    this.line = fields;
    this.since = since || "";
    this.key = station.name + "\u0000" + fields[0];
    this._lower = null;
  }
  // What the search's free words look in: item, product and serial. Made on the first search.
  get lower() {
    return this._lower || (this._lower = (this.item + "\u0000" + this.line[COL.product] + "\u0000" + this.line[COL.serial]).toLowerCase());
  }
}
const makeDevice = (station, fields, since) => new Device(station, fields, since);

function makeStation(name) {
  return { name, state: "unknown", since: null, lost: false, expertName: "", expertVersion: "",
           devices: new Map(), sorted: null, key: name, lower: name.toLowerCase() };
}

function stationOf(name) {
  let station = lab.stations.get(name);
  if (!station) {
    station = makeStation(name);
    lab.stations.set(name, station);
    lab.namesDirty = true;
  }
  return station;
}

function replaceLab(data) {
  lab.stations = new Map();
  lab.devices = 0;
  lab.root = data.root || "";
  for (const s of data.stations) {
    const station = makeStation(s.name);
    Object.assign(station, { state: s.state, since: s.since, lost: !!s.lost, expertName: s.expert_name || "", expertVersion: s.expert_version || "" });
    const sorted = new Array(s.devices.length);
    for (let i = 0; i < s.devices.length; i++) {
      const d = s.devices[i];
      const device = makeDevice(station, d, d[10]);
      station.devices.set(device.item, device);
      sorted[i] = device;
    }
    station.sorted = sorted; // the server sends them by item
    lab.devices += station.devices.size;
    lab.stations.set(station.name, station);
  }
  lab.namesDirty = true;
  page.brokerLost = data.broker === "disconnected";
  changedStructure();
}

function sortedDevices(station) {
  if (!station.sorted) station.sorted = Array.from(station.devices.values()).sort((a, b) => (a.item < b.item ? -1 : a.item > b.item ? 1 : 0));
  return station.sorted;
}

function stationNames() {
  if (lab.namesDirty) {
    lab.names = Array.from(lab.stations.keys()).sort();
    lab.namesDirty = false;
  }
  return lab.names;
}

function applyChange(change) {
  const station = stationOf(change.station);
  if (change.state) {
    station.state = change.state;
    station.since = change.since;
    station.lost = !!change.lost;
  }
  const now = Date.now();
  if (change.event === "online" || change.event === "offline") {
    marks.set(station.key, now + MARK_MS);
  } else if (change.event === "arrival" || change.event === "changed") {
    const d = change.device;
    const fields = COLUMNS.map((name) => (d[name] == null ? "" : String(d[name])));
    const device = makeDevice(station, fields, d.since);
    if (!station.devices.has(device.item)) lab.devices++;
    station.devices.set(device.item, device);
    station.sorted = null;
    marks.set(device.key, now + MARK_MS);
  } else if (change.event === "removal") {
    if (station.devices.delete(change.item)) lab.devices--;
    station.sorted = null;
    marks.set(station.key, now + MARK_MS);
  }
  page.lastChange = change;
  addToFeed(change);
  if (view.selected && view.selected.station === change.station && (!change.item || view.selected.item === change.item))
    schedulePanel();
  changedStructure(station);
}

// A station's rows are made again only when it changed or the search did: a storm of changes
// costs the stations it touches, not the whole lab, each frame.
function changedStructure(station) {
  if (station) station.viewDirty = true;
  else view.queryVersion++;
  view.rowsDirty = true;
  requestDraw();
}

// ---- the rows the search leaves, and drawing the ones on screen
function computeStationView(station) {
  const q = view.query;
  station.viewVersion = view.queryVersion;
  station.viewDirty = false;
  if (!q.conditions.every((c) => !c.station || c.test(station))) {
    station.viewShown = false;
    station.viewDevices = [];
    return;
  }
  const devices = sortedDevices(station);
  station.viewDevices = q.empty ? devices : devices.filter((device) => deviceMatches(q, station, device));
  const deviceQuery = q.conditions.some((c) => !c.station);
  const stationAlone = !deviceQuery && q.words.every((w) => station.lower.includes(w));
  station.viewShown = station.viewDevices.length > 0 || stationAlone;
}

function rebuildRows() {
  const order = [], offsets = [];
  let total = 0, devicesShown = 0;
  for (const name of stationNames()) {
    const station = lab.stations.get(name);
    if (station.viewDirty || station.viewVersion !== view.queryVersion) computeStationView(station);
    if (!station.viewShown) continue;
    order.push(station);
    offsets.push(total);
    total += 1 + station.viewDevices.length;
    devicesShown += station.viewDevices.length;
  }
  view.order = order;
  view.offsets = offsets;
  view.total = total;
  view.devicesShown = devicesShown;
  view.rowsDirty = false;
}

// Row `index` of the rows shown: a station's row, then its devices'.
function rowAt(index) {
  const offsets = view.offsets;
  let low = 0, high = offsets.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (offsets[middle] <= index) low = middle; else high = middle - 1;
  }
  const station = view.order[low], local = index - offsets[low];
  return { station, device: local === 0 ? null : station.viewDevices[local - 1] };
}

function requestDraw() {
  view.drawDirty = true;
  if (!view.frame) view.frame = requestAnimationFrame(draw);
}

const rowHeight = () => 26;
const pool = [];

function rowElement(index) {
  while (pool.length <= index) {
    const tr = document.createElement("tr");
    for (let i = 0; i < 8; i++) tr.appendChild(document.createElement("td"));
    const button = document.createElement("button");
    button.type = "button";
    button.className = "item";
    button.addEventListener("click", () => { const r = tr.rowData; if (r && r.device) select(r.station.name, r.device.item); });
    tr.itemButton = button;
    pool.push(tr);
  }
  return pool[index];
}

function stateLabel(station) {
  if (station.state === "offline") return station.lost ? "offline (lost)" : "offline";
  return station.state;
}

function fillRow(tr, row, now) {
  const { station, device } = row;
  tr.rowData = row;
  const cells = tr.children;
  const key = device ? device.key : station.key;
  const mark = marks.get(key);
  const marked = mark !== undefined && mark > now;
  const selected = device && view.selected && view.selected.station === station.name && view.selected.item === device.item;
  tr.className = (device ? "device" : "station") + (device && station.state === "offline" ? " last-known" : "") +
                 (marked ? " marked" : "") + (selected ? " selected" : "");
  tr.dataset.station = station.name;
  if (device) {
    tr.dataset.item = device.item;
    tr.itemButton.textContent = device.item;
    tr.itemButton.setAttribute("aria-label", "device " + device.item + " of " + clip(station.name, 80));
    cells[0].textContent = "";
    cells[0].appendChild(tr.itemButton);
    cells[1].textContent = station.state === "offline" ? "last known" : "present";
    cells[1].className = "";
    const l = device.line;
    setCell(cells[2], l[COL.bus]); setCell(cells[3], l[COL.vendor]); setCell(cells[4], l[COL.product]);
    setCell(cells[5], l[COL.serial]); setCell(cells[6], l[COL.location]); setCell(cells[7], shortTime(device.since), device.since);
  } else {
    delete tr.dataset.item;
    setCell(cells[0], station.name);
    if (station.expertName) cells[0].title = clip(station.name + ": " + station.expertName + " " + station.expertVersion);
    cells[1].textContent = stateLabel(station);
    cells[1].className = "state-" + station.state;
    setCell(cells[2], "");
    setCell(cells[3], "");
    const count = station.devices.size;
    setCell(cells[4], count === 1 ? "1 device" : count + " devices");
    setCell(cells[5], ""); setCell(cells[6], "");
    setCell(cells[7], station.since ? shortTime(station.since) : station.state === "offline" ? "(connection lost)" : "", station.since || "");
  }
}

// "2026-12-22T19:04:46Z" as "2026-12-22 19:04": the whole time is the cell's title.
function shortTime(text) {
  const m = /^(\d{4}-\d\d-\d\d)T(\d\d:\d\d)/.exec(text || "");
  return m ? m[1] + " " + m[2] : text;
}

function setCell(td, text, title) {
  const shown = clip(text);
  title = title === undefined ? shown : clip(title);
  if (td.textContent !== shown) td.textContent = shown;
  if (td.title !== title) td.title = title;
}

function draw() {
  view.frame = 0;
  const started = performance.now();
  if (view.rowsDirty) rebuildRows();
  const scroller = $("scroller"), body = $("rows-body"), h = rowHeight();
  $("spacer").style.height = view.total * h + "px";
  const first = Math.max(0, Math.floor(scroller.scrollTop / h) - 5);
  const count = Math.min(view.total - first, Math.ceil(scroller.clientHeight / h) + 10);
  $("rows").style.transform = "translateY(" + first * h + "px)";
  const now = Date.now();
  for (let i = 0; i < Math.max(count, 0); i++) {
    const tr = rowElement(i);
    fillRow(tr, rowAt(first + i), now);
    if (tr.parentNode !== body || body.children[i] !== tr) body.appendChild(tr);
  }
  while (body.children.length > Math.max(count, 0)) body.removeChild(body.lastChild);
  // Scrolled into a station's devices, the header names the station they belong to.
  const top = view.total > 0 ? rowAt(Math.min(view.total - 1, Math.floor(scroller.scrollTop / h))) : null;
  const heading = document.querySelector("#lab-head th");
  const headingText = top && top.device ? clip(top.station.name, 60) + " / item" : "Station / item";
  if (heading.textContent !== headingText) heading.textContent = headingText;
  drawSummary();
  view.drawDirty = false;
  if (page.state === "live" && !performance.getEntriesByName("lab-drawn").length) performance.mark("lab-drawn");
  // Marks fade: draw again when the next one ends.
  let next = Infinity;
  for (const [key, until] of marks) { if (until <= now) marks.delete(key); else next = Math.min(next, until); }
  if (next !== Infinity) setTimeout(requestDraw, next - now + 20);
  window.labPage.lastFrameMs = performance.now() - started;
}

function drawSummary() {
  let online = 0, offline = 0;
  for (const station of lab.stations.values()) {
    if (station.state === "online") online++;
    else if (station.state === "offline") offline++;
  }
  $("count-online").textContent = online;
  $("count-offline").textContent = offline;
  $("count-devices").textContent = lab.devices;
  const c = page.lastChange;
  $("last-change").textContent = c ? clip(describe(c), 160) : "none yet";
  const state = page.state === "live" && page.brokerLost ? "live, broker connection lost" : page.state;
  const connection = $("connection");
  connection.textContent = state;
  connection.dataset.state = page.state;
  const q = view.query;
  $("match-count").textContent = q.empty ? "" : view.devicesShown + (view.devicesShown === 1 ? " device matches" : " devices match") +
    (q.conditions.some((c) => c.unknown) ? " (unknown name in the search: " + q.conditions.filter((c) => c.unknown).map((c) => c.unknown).join(", ") + ")" : "");
}

function describe(c) {
  const when = c.time || new Date().toISOString().replace(/\.\d+Z$/, "Z");
  const parts = [when, c.station, c.event];
  if (c.item) parts.push(c.item);
  if (c.device) { if (c.device.product) parts.push(c.device.product); if (c.device.serial) parts.push(c.device.serial); }
  return parts.join("  ");
}

// ---- the feed of recent changes
function addToFeed(change) {
  const feed = $("feed");
  const li = document.createElement("li");
  li.className = "fresh";
  const kind = document.createElement("span");
  kind.className = "kind";
  kind.textContent = change.event;
  li.appendChild(kind);
  li.appendChild(document.createTextNode(" " + clip(describe(change), 400)));
  feed.insertBefore(li, feed.firstChild);
  setTimeout(() => li.classList.remove("fresh"), MARK_MS);
  while (feed.children.length > FEED_LENGTH) feed.removeChild(feed.lastChild);
}

// ---- the address: ?q=SEARCH&device=STATION/ITEM
function readAddress() {
  const params = new URLSearchParams(location.search);
  const q = params.get("q") || "";
  $("search").value = q;
  view.query = parseQuery(q);
  const device = params.get("device");
  const slash = device ? device.lastIndexOf("/") : -1;
  view.selected = slash > 0 ? { station: device.slice(0, slash), item: device.slice(slash + 1) } : null;
}

function writeAddress() {
  const params = new URLSearchParams();
  if (view.query.text.trim()) params.set("q", view.query.text.trim());
  if (view.selected) params.set("device", view.selected.station + "/" + view.selected.item);
  const search = params.toString();
  history.replaceState(null, "", location.pathname + (search ? "?" + search : ""));
}

// ---- the device's panel
let panelTimer = 0, panelGeneration = 0;

function select(station, item) {
  view.selected = { station, item };
  writeAddress();
  requestDraw();
  loadPanel();
}

function schedulePanel() {
  if (!panelTimer) panelTimer = setTimeout(() => { panelTimer = 0; loadPanel(); }, 200);
}

async function loadPanel() {
  const panel = $("panel");
  if (!view.selected) { panel.hidden = true; return; }
  const generation = ++panelGeneration;
  const { station, item } = view.selected;
  panel.hidden = false;
  $("panel-title").textContent = "Device " + clip(item, 40) + " of " + clip(station, 120);
  const params = new URLSearchParams({ station, item });
  let device = null;
  try {
    const response = await fetch("/api/device?" + params, { cache: "no-store" });
    if (response.ok) device = await response.json();
  } catch (e) { /* the panel says so below */ }
  if (generation !== panelGeneration) return;
  const tbody = $("properties").tBodies[0];
  tbody.textContent = "";
  if (!device) {
    $("panel-state").textContent = "Not on the lab now; its history below.";
  } else {
    $("panel-state").textContent = (device.state === "offline" ? "Last known (the station is offline)" : "Present") +
      (device.since ? ", since " + device.since : "");
    const rows = Object.entries(device.line).map(([k, v]) => [k, v]);
    for (const [k, v] of Object.entries(device.properties || {})) rows.push([k, typeof v === "string" ? v : JSON.stringify(v)]);
    for (const [k, v] of rows) {
      const tr = tbody.insertRow();
      tr.insertCell().textContent = clip(k, 200);
      tr.insertCell().textContent = clip(v, 2000);
    }
  }
  const serial = device && device.line.serial;
  const query = serial ? new URLSearchParams({ serial }) : new URLSearchParams({ item, station });
  let history = null, note = "";
  try {
    const response = await fetch("/api/history?" + query, { cache: "no-store" });
    const body = await response.json();
    if (response.ok) history = body; else note = body.error || ("the history answered " + response.status);
  } catch (e) { note = "the history could not be read"; }
  if (generation !== panelGeneration) return;
  drawHistory($("history"), history, note);
}

const SVG = "http://www.w3.org/2000/svg";
function svg(name, attributes, parent) {
  const element = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) element.setAttribute(k, String(v));
  if (parent) parent.appendChild(element);
  return element;
}

function endTime(end, now) {
  if (!end || end.time == null) return now;
  const t = Date.parse(end.time);
  return Number.isNaN(t) ? now : t;
}

function endText(end) {
  if (!end) return "";
  if (end.known === "present") return "present";
  if (end.known === "window") return "between " + (end.after || "?") + " and " + (end.time || "?") + " (not recorded)";
  return (end.time || "?") + (end.known === "seen" ? " (seen)" : "");
}

function drawHistory(holder, history, note) {
  holder.textContent = "";
  if (!history) {
    const p = document.createElement("p");
    p.className = "note";
    p.textContent = clip(note, 300);
    holder.appendChild(p);
    return;
  }
  const intervals = history.intervals || [];
  const now = Date.now();
  let low = Infinity, high = -Infinity;
  for (const i of intervals) {
    for (const end of [i.from, i.to]) {
      if (end && end.known === "window" && end.after) low = Math.min(low, Date.parse(end.after) || low);
      low = Math.min(low, endTime(end, now));
      high = Math.max(high, endTime(end, now));
    }
  }
  const lanes = [];
  for (const i of intervals) if (!lanes.includes(i.station)) lanes.push(i.station);
  const width = 400, left = 110, laneHeight = 22, top = 10, height = top + lanes.length * laneHeight + 30;
  const span = Math.max(high - low, 1000);
  const x = (t) => left + ((t - low) / span) * (width - left - 10);
  const root = svg("svg", { viewBox: `0 0 ${width} ${height}`, role: "img", "aria-label": "where the device has been" }, holder);
  const defs = svg("defs", {}, root);
  const pattern = svg("pattern", { id: "unknown-hatch", width: 6, height: 6, patternUnits: "userSpaceOnUse", patternTransform: "rotate(45)" }, defs);
  svg("rect", { width: 6, height: 6, fill: "#f4f4f4" }, pattern);
  svg("line", { x1: 0, y1: 0, x2: 0, y2: 6, stroke: "#999", "stroke-width": 2 }, pattern);
  lanes.forEach((name, lane) => {
    const label = svg("text", { x: 4, y: top + lane * laneHeight + 15 }, root);
    label.textContent = clip(name, 18);
  });
  for (const i of intervals) {
    const lane = lanes.indexOf(i.station), y = top + lane * laneHeight + 3;
    const from = endTime(i.from, now), to = endTime(i.to, now);
    const rect = svg("rect", { class: "interval", x: x(from), y, width: Math.max(x(to) - x(from), 2), height: laneHeight - 6 }, root);
    svg("title", {}, rect).textContent = clip(i.station + ": " + endText(i.from) + " to " + endText(i.to), 400);
    for (const end of [i.from, i.to]) {
      if (!end || end.known !== "window") continue;
      const a = Date.parse(end.after), b = endTime(end, now);
      if (Number.isNaN(a)) continue;
      const w = svg("rect", { class: "window", x: x(a), y, width: Math.max(x(b) - x(a), 2), height: laneHeight - 6 }, root);
      svg("title", {}, w).textContent = "not recorded: " + clip(end.after, 40) + " to " + clip(end.time, 40);
    }
  }
  const axis = [[low, "start"], [high, "end"]];
  for (const [t, anchor] of axis) {
    const label = svg("text", { x: anchor === "start" ? left : width - 10, y: height - 8, "text-anchor": anchor }, root);
    label.textContent = new Date(t).toISOString().replace(/\.\d+Z$/, "Z");
  }
  const legend = document.createElement("p");
  legend.className = "note";
  legend.textContent = "Bars: where it was seen. Hatched: a time nobody recorded.";
  holder.appendChild(legend);
  const table = document.createElement("table");
  table.className = "plain";
  const head = table.createTHead().insertRow();
  for (const title of ["Station", "Item", "From", "To"]) { const th = document.createElement("th"); th.scope = "col"; th.textContent = title; head.appendChild(th); }
  const body = table.createTBody();
  for (const i of intervals) {
    const tr = body.insertRow();
    tr.className = "interval-row";
    for (const text of [i.station, i.item, endText(i.from), endText(i.to)]) tr.insertCell().textContent = clip(text, 200);
  }
  holder.appendChild(table);
  const differences = history.differences || [];
  if (differences.length) {
    const h = document.createElement("h3");
    h.textContent = "What differed between sightings";
    holder.appendChild(h);
    const list = document.createElement("ul");
    for (const d of differences) {
      const li = document.createElement("li");
      const show = (v) => (typeof v === "string" ? v : JSON.stringify(v));
      li.textContent = clip(d.property, 100) + ": " + clip(show(d.before), 200) + " \u2192 " + clip(show(d.after), 200);
      list.appendChild(li);
    }
    holder.appendChild(list);
  }
}

// ---- the stream: changes as they come; the whole lab again after every (re)connection
function setConnection(state) {
  page.state = state;
  requestDraw();
}

// The snapshot and the stream are asked for at once. The stream's first message tells the number
// of the last event it will not carry; a snapshot older than that missed something, and is asked
// again. Events that come before the snapshot wait, and those it already holds are skipped.
async function loadSnapshot() {
  if (page.loading) { page.reloadAgain = true; return; }
  page.loading = true;
  try {
    do {
      page.reloadAgain = false;
      const response = await fetch("/api/stations", { cache: "no-store" });
      if (!response.ok) throw new Error("the lab answered " + response.status);
      const data = await response.json();
      performance.mark("lab-parsed");
      if (page.streamStart === null || data.sequence < page.streamStart) {
        page.snapshot = data; // too early for the stream: kept until it opens
        page.loading = false;
        if (page.streamStart !== null) loadSnapshot();
        return;
      }
      applySnapshot(data);
    } while (page.reloadAgain);
    page.loading = false;
  } catch (e) {
    page.loading = false;
    restart();
  }
}

function applySnapshot(data) {
  page.snapshot = null;
  replaceLab(data);
  performance.mark("lab-replaced");
  const pending = page.pending;
  page.pending = [];
  page.applied = true;
  for (const event of pending) if (Number(event.id) > data.sequence) applyChange(event.change);
  setConnection("live");
  if (view.selected) loadPanel();
}

function restart() {
  setConnection("reconnecting");
  if (page.source) { page.source.close(); page.source = null; }
  setTimeout(connect, 1000);
}

function connect() {
  setConnection(page.state === "connecting" ? "connecting" : "reconnecting");
  page.streamStart = null;
  page.applied = false;
  page.pending = [];
  page.snapshot = null;
  const source = new EventSource("/api/events");
  page.source = source;
  source.addEventListener("start", (message) => {
    page.streamStart = JSON.parse(message.data).sequence;
    page.pending = [];
    const early = page.snapshot;
    if (early && early.sequence >= page.streamStart) applySnapshot(early);
    else if (!page.loading) loadSnapshot();
  });
  source.addEventListener("change", (message) => {
    let change;
    try { change = JSON.parse(message.data); } catch (e) { return; }
    if (!page.applied) page.pending.push({ id: message.lastEventId, change });
    else applyChange(change);
  });
  source.addEventListener("whole", () => { page.applied = false; loadSnapshot(); });
  source.addEventListener("lost", () => { page.brokerLost = true; requestDraw(); });
  source.onerror = () => {
    if (page.source !== source) return;
    setConnection("reconnecting");
    page.applied = false;
    if (source.readyState === EventSource.CLOSED) restart();
  };
  loadSnapshot();
}

function start() {
  window.labPage = { lab, view, page, lastFrameMs: 0 };
  readAddress();
  const search = $("search");
  search.addEventListener("input", () => {
    view.query = parseQuery(search.value);
    writeAddress();
    changedStructure();
  });
  $("scroller").addEventListener("scroll", requestDraw, { passive: true });
  window.addEventListener("resize", requestDraw);
  $("panel-close").addEventListener("click", () => { view.selected = null; writeAddress(); loadPanel(); requestDraw(); });
  window.addEventListener("popstate", () => { readAddress(); changedStructure(); loadPanel(); });
  connect();
  if (view.selected) loadPanel();
}

start();
