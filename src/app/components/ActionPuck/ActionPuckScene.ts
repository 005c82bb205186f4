// The puck's 3D layer: metal plates that lift off the dial as polished metal,
// a glow orbiting the ring, notches that brighten near it and a compass
// needle in the hub. Drawn with three.js into a transparent canvas; this
// module is loaded on the puck's first opening only.

import {
  AdditiveBlending,
  AmbientLight,
  CanvasTexture,
  CircleGeometry,
  Color,
  ConeGeometry,
  CylinderGeometry,
  DirectionalLight,
  ExtrudeGeometry,
  BoxGeometry,
  BufferAttribute,
  BufferGeometry,
  Group,
  InstancedMesh,
  Mesh,
  MeshBasicMaterial,
  MeshPhysicalMaterial,
  MeshStandardMaterial,
  Object3D,
  PerspectiveCamera,
  PMREMGenerator,
  Points,
  PointsMaterial,
  Scene,
  Shape,
  ShapeGeometry,
  Sprite,
  SpriteMaterial,
  TorusGeometry,
  WebGLRenderer,
  type Material,
} from "three";
import { RoomEnvironment } from "three/examples/jsm/environments/RoomEnvironment.js";
import {
  FIRST_SECTION_START,
  HUB_RADIUS,
  RING_INNER_RADIUS,
  RING_OUTER_RADIUS,
  SECTION_COUNT,
  SECTION_SPAN,
  SECTOR_INSET,
  sectionMiddle,
} from "./puckGeometry";

export interface PuckSceneState {
  glowAngle: number;
  glowStrength: number;
  tiltX: number;
  tiltY: number;
  needle: number;
  surfaced: number;
  tone: "gold" | "red" | "green";
  dark: boolean;
  reduced: boolean;
}

export interface PuckScene {
  dispose(): void;
}

const SIZE = 320;
const RIM_RADIUS = 109;
const NOTCH_RADIUS = 105;
const NOTCH_COUNT = 72;
const RING_MIDDLE = (RING_INNER_RADIUS + RING_OUTER_RADIUS) / 2;
const DOT_SPACING = 10;
const DOT_RADIUS = 52;
const DEG = Math.PI / 180;
// Plates at rest are satin rather than mirror metal, so their own colour shows in both themes.
const REST_METALNESS = 0.35;
const REST_ROUGHNESS = 0.5;

const ACCENTS = {
  gold: { dark: new Color(242 / 255, 210 / 255, 75 / 255), light: new Color(168 / 255, 132 / 255, 32 / 255) },
  red: { dark: new Color(220 / 255, 60 / 255, 60 / 255), light: new Color(220 / 255, 60 / 255, 60 / 255) },
  green: { dark: new Color(0, 190 / 255, 90 / 255), light: new Color(0, 190 / 255, 90 / 255) },
};
const PALETTE = {
  dark: { plate: new Color(0x3b3e46), hub: new Color(0x16171b), rim: new Color(0x8a8f99), notch: new Color(0x44474f), dot: new Color(0x9aa0aa) },
  light: { plate: new Color(0xdadce2), hub: new Color(0xf1f2f5), rim: new Color(0xb4b8c0), notch: new Color(0xc3c6cd), dot: new Color(0x3a3d44) },
};
const HOT_NOTCH = new Color(0xfff1b8);
const MINT = new Color(0x5dffc9);

/** A screen angle (clockwise, y down) as a point in the scene (y up). */
function onCircle(r: number, degrees: number): [number, number] {
  return [r * Math.cos(degrees * DEG), -r * Math.sin(degrees * DEG)];
}

function sectorShape(from: number, to: number, inner: number, outer: number): Shape {
  const shape = new Shape();
  shape.moveTo(...onCircle(outer, from));
  shape.absarc(0, 0, outer, -from * DEG, -to * DEG, true);
  shape.lineTo(...onCircle(inner, to));
  shape.absarc(0, 0, inner, -to * DEG, -from * DEG, false);
  shape.closePath();
  return shape;
}

function glowTexture(): CanvasTexture {
  const c = document.createElement("canvas");
  c.width = c.height = 64;
  const g = c.getContext("2d")!;
  const grad = g.createRadialGradient(32, 32, 0, 32, 32, 32);
  grad.addColorStop(0, "rgba(255,255,255,1)");
  grad.addColorStop(0.4, "rgba(255,255,255,0.35)");
  grad.addColorStop(1, "rgba(255,255,255,0)");
  g.fillStyle = grad;
  g.fillRect(0, 0, 64, 64);
  return new CanvasTexture(c);
}

const easeOutCubic = (t: number) => 1 - Math.pow(1 - Math.min(1, Math.max(0, t)), 3);

interface Plate {
  holder: Group;
  mesh: Mesh<ExtrudeGeometry, MeshPhysicalMaterial>;
  under: Mesh<ShapeGeometry, MeshBasicMaterial>;
  segment: Mesh<TorusGeometry, MeshStandardMaterial>;
  lift: number;
}

/** Starts drawing into the canvas, or gives null where WebGL is not available. */
export function createPuckScene(canvas: HTMLCanvasElement, read: () => PuckSceneState): PuckScene | null {
  let renderer: WebGLRenderer;
  try {
    renderer = new WebGLRenderer({ canvas, alpha: true, antialias: true, premultipliedAlpha: true });
  } catch {
    return null;
  }
  renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
  renderer.setSize(SIZE, SIZE, false);
  renderer.setClearColor(0x000000, 0);

  const scene = new Scene();
  const camera = new PerspectiveCamera(30, 1, 1, 2000);
  camera.position.set(0, 0, 600);
  const pmrem = new PMREMGenerator(renderer);
  const room = new RoomEnvironment();
  const environment = pmrem.fromScene(room, 0.04).texture;
  scene.environment = environment;
  scene.add(new AmbientLight(0xffffff, 0.5));
  const key = new DirectionalLight(0xffffff, 1.6);
  key.position.set(-160, 220, 420);
  scene.add(key);

  const wheel = new Group();
  scene.add(wheel);
  const glow = glowTexture();

  const start = read();
  let palette = start.dark ? PALETTE.dark : PALETTE.light;

  // The hub disc and its metal rim.
  const hub = new Mesh(new CircleGeometry(HUB_RADIUS, 64), new MeshStandardMaterial({ color: palette.hub, metalness: 0.4, roughness: 0.6 }));
  wheel.add(hub);
  const hubRim = new Mesh(new TorusGeometry(HUB_RADIUS, 1.6, 12, 96), new MeshStandardMaterial({ color: palette.rim, metalness: 1, roughness: 0.25 }));
  wheel.add(hubRim);

  // The outer rim and its notches.
  const rim = new Mesh(new TorusGeometry(RIM_RADIUS, 2.2, 12, 160), new MeshStandardMaterial({ color: palette.rim, metalness: 1, roughness: 0.22 }));
  wheel.add(rim);
  const notches = new InstancedMesh(new BoxGeometry(1.2, 4, 2), new MeshBasicMaterial(), NOTCH_COUNT);
  const placer = new Object3D();
  for (let i = 0; i < NOTCH_COUNT; i++) {
    const a = (360 / NOTCH_COUNT) * i;
    const [x, y] = onCircle(NOTCH_RADIUS, a);
    placer.position.set(x, y, 1);
    placer.rotation.set(0, 0, -a * DEG + Math.PI / 2);
    placer.updateMatrix();
    notches.setMatrixAt(i, placer.matrix);
    notches.setColorAt(i, palette.notch);
  }
  wheel.add(notches);

  // The nine plates, each with the glow beneath it and its rim segment.
  const plates: Plate[] = [];
  for (let i = 0; i < SECTION_COUNT; i++) {
    const from = FIRST_SECTION_START + SECTION_SPAN * i + SECTOR_INSET;
    const to = FIRST_SECTION_START + SECTION_SPAN * (i + 1) - SECTOR_INSET;
    const shape = sectorShape(from, to, RING_INNER_RADIUS, RING_OUTER_RADIUS);
    const holder = new Group();
    const mesh = new Mesh(
      new ExtrudeGeometry(shape, { depth: 7, bevelEnabled: true, bevelThickness: 1, bevelSize: 0.8, bevelSegments: 2, curveSegments: 24 }),
      new MeshPhysicalMaterial({ color: palette.plate, metalness: REST_METALNESS, roughness: REST_ROUGHNESS, transparent: true, opacity: 0.9, clearcoat: 0.6 }),
    );
    const under = new Mesh(
      new ShapeGeometry(sectorShape(from - 2, to + 2, RING_INNER_RADIUS - 4, RING_OUTER_RADIUS + 4), 24),
      new MeshBasicMaterial({ transparent: true, opacity: 0, blending: AdditiveBlending, depthWrite: false }),
    );
    under.position.z = -1;
    holder.add(mesh);
    wheel.add(under);
    wheel.add(holder);
    const segmentArc = (SECTION_SPAN - 16) * DEG;
    const segment = new Mesh(
      new TorusGeometry(RIM_RADIUS, 2.8, 8, 16, segmentArc),
      new MeshStandardMaterial({ color: palette.rim, metalness: 1, roughness: 0.3, emissive: new Color(0) }),
    );
    // Centred over the plate: the arc starts half its length before the middle (angles turn the other way in the scene).
    segment.rotation.z = -sectionMiddle(i) * DEG - segmentArc / 2;
    segment.position.z = 3;
    wheel.add(segment);
    plates.push({ holder, mesh, under, segment, lift: 0 });
  }

  // The glow orbiting the ring.
  const orbit = new Sprite(new SpriteMaterial({ map: glow, color: 0xffffff, transparent: true, blending: AdditiveBlending, depthWrite: false }));
  orbit.scale.set(46, 46, 1);
  orbit.position.z = 14;
  wheel.add(orbit);

  // The shimmering dot grid inside the hub.
  const dotPositions: number[] = [];
  for (let x = -DOT_RADIUS; x <= DOT_RADIUS; x += DOT_SPACING)
    for (let y = -DOT_RADIUS; y <= DOT_RADIUS; y += DOT_SPACING) if (Math.hypot(x, y) <= DOT_RADIUS) dotPositions.push(x, y, 1);
  const dotGeometry = new BufferGeometry();
  dotGeometry.setAttribute("position", new BufferAttribute(new Float32Array(dotPositions), 3));
  const dotColors = new Float32Array(dotPositions.length);
  dotGeometry.setAttribute("color", new BufferAttribute(dotColors, 3));
  const dots = new Points(dotGeometry, new PointsMaterial({ size: 2.2, vertexColors: true, transparent: true, opacity: 0.8, sizeAttenuation: false }));
  wheel.add(dots);

  // The compass needle: bright mint north half, dark south half, cap, ring and a soft glow.
  const needle = new Group();
  const north = new Mesh(new ConeGeometry(5, 40, 4), new MeshStandardMaterial({ color: MINT, emissive: MINT, emissiveIntensity: 0.55, metalness: 0.3, roughness: 0.3 }));
  north.position.y = 20;
  const south = new Mesh(new ConeGeometry(5, 30, 4), new MeshStandardMaterial({ color: 0x23262c, metalness: 0.6, roughness: 0.4 }));
  south.rotation.z = Math.PI;
  south.position.y = -15;
  const cap = new Mesh(new CylinderGeometry(5, 5, 4, 24), new MeshStandardMaterial({ color: palette.rim, metalness: 1, roughness: 0.2 }));
  cap.rotation.x = Math.PI / 2;
  cap.position.z = 5;
  const capRing = new Mesh(new TorusGeometry(7.5, 1, 8, 32), new MeshStandardMaterial({ color: palette.rim, metalness: 1, roughness: 0.25 }));
  capRing.position.z = 5;
  const needleGlow = new Sprite(new SpriteMaterial({ map: glow, color: MINT, transparent: true, opacity: 0.35, blending: AdditiveBlending, depthWrite: false }));
  needleGlow.scale.set(70, 70, 1);
  needle.add(needleGlow, north, south, cap, capRing);
  needle.position.z = 8;
  wheel.add(needle);

  const opened = performance.now();
  let last = opened;
  let frame = 0;
  const scratch = new Color();

  const draw = (now: number) => {
    frame = requestAnimationFrame(draw);
    const dt = Math.min(0.05, (now - last) / 1000);
    last = now;
    const k = 1 - Math.exp(-13 * dt);
    const since = now - opened;
    const s = read();
    palette = s.dark ? PALETTE.dark : PALETTE.light;
    const accent = ACCENTS[s.tone][s.dark ? "dark" : "light"];

    wheel.rotation.x = s.reduced ? 0 : s.tiltX * DEG;
    wheel.rotation.y = s.reduced ? 0 : s.tiltY * DEG;

    plates.forEach((plate, i) => {
      const on = i === s.surfaced;
      plate.lift += ((on ? 1 : 0) - plate.lift) * k;
      const m = sectionMiddle(i);
      const [ox, oy] = onCircle(4 * plate.lift, m);
      const entry = s.reduced ? 1 : easeOutCubic((since - (60 + 34 * i)) / 300);
      plate.holder.position.set(ox, oy, 15 * plate.lift - 26 * (1 - entry));
      plate.holder.scale.setScalar((1 + 0.07 * plate.lift) * (0.86 + 0.14 * entry));
      const material = plate.mesh.material;
      const dim = on ? 1 : 0.78;
      scratch.copy(palette.plate).multiplyScalar(dim).lerp(accent, plate.lift * (s.dark ? 0.8 : 0.85));
      material.color.lerp(scratch, k);
      material.roughness += ((on ? 0.2 : REST_ROUGHNESS) - material.roughness) * k;
      material.metalness += ((on ? 0.9 : REST_METALNESS) - material.metalness) * k;
      material.emissive.copy(accent).multiplyScalar(0.12 * plate.lift);
      plate.under.material.color.copy(accent);
      plate.under.material.opacity = 0.75 * plate.lift;
      plate.segment.material.emissive.copy(accent).multiplyScalar(plate.lift);
    });

    const [gx, gy] = onCircle(RING_MIDDLE, s.glowAngle);
    orbit.position.x = gx;
    orbit.position.y = gy;
    orbit.material.color.copy(accent);
    orbit.material.opacity = s.glowStrength * (s.dark ? 0.5 : 0.32);

    for (let i = 0; i < NOTCH_COUNT; i++) {
      let delta = Math.abs((((360 / NOTCH_COUNT) * i - s.glowAngle) % 360 + 540) % 360 - 180);
      if (Number.isNaN(delta)) delta = 180;
      const heat = Math.exp(-Math.pow(delta / 24, 2)) * s.glowStrength;
      notches.setColorAt(i, scratch.copy(palette.notch).lerp(HOT_NOTCH, heat));
    }
    notches.instanceColor!.needsUpdate = true;

    const shimmerTime = s.reduced ? Math.min(since, 100) / 1000 : since / 1000;
    for (let i = 0; i < dotPositions.length; i += 3) {
      const wave = 0.45 + 0.55 * (0.5 + 0.5 * Math.sin(dotPositions[i] * 0.09 + dotPositions[i + 1] * 0.07 + shimmerTime * 2.4));
      scratch.copy(palette.dot).multiplyScalar(wave);
      dotColors[i] = scratch.r;
      dotColors[i + 1] = scratch.g;
      dotColors[i + 2] = scratch.b;
    }
    dotGeometry.attributes.color.needsUpdate = true;

    // The needle's north half points at the needle angle (its rest pose points up, at 270 degrees on screen).
    needle.rotation.z = -(s.needle - 270) * DEG;
    needle.position.z = 8 + (s.reduced ? 0 : 1.1 * Math.sin((since / 1000) * 1.6));

    renderer.render(scene, camera);
  };
  frame = requestAnimationFrame(draw);

  return {
    dispose() {
      cancelAnimationFrame(frame);
      scene.traverse((object) => {
        const mesh = object as Mesh;
        mesh.geometry?.dispose();
        const material = mesh.material as Material | Material[] | undefined;
        if (Array.isArray(material)) material.forEach((m) => m.dispose());
        else material?.dispose();
      });
      glow.dispose();
      environment.dispose();
      room.dispose();
      pmrem.dispose();
      renderer.dispose();
      renderer.forceContextLoss();
    },
  };
}
