// Hosts the puck's 3D layer: loads the scene code on the first opening only,
// and leaves the layer out where the platform cannot draw it.

import { useEffect, useRef, useState } from "react";
import type { MotionValue } from "motion/react";
import type { PuckScene } from "./ActionPuckScene";

export interface PuckMotion {
  glowAngle: MotionValue<number>;
  glowStrength: MotionValue<number>;
  tiltX: MotionValue<number>;
  tiltY: MotionValue<number>;
  needle: MotionValue<number>;
}

export interface PuckSceneLayerProps {
  motion: PuckMotion;
  surfaced: number;
  tone: "gold" | "red" | "green";
  dark: boolean;
  reduced: boolean;
}

let sceneModule: Promise<typeof import("./ActionPuckScene")> | null = null;

export const SCENE_SIZE = 320;

export function PuckSceneLayer(props: PuckSceneLayerProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [failed, setFailed] = useState(false);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    let scene: PuckScene | null = null;
    let gone = false;
    sceneModule ??= import("./ActionPuckScene");
    sceneModule
      .then(({ createPuckScene }) => {
        if (gone || !canvas.current) return;
        scene = createPuckScene(canvas.current, () => {
          const p = latest.current;
          return {
            glowAngle: p.motion.glowAngle.get(),
            glowStrength: p.motion.glowStrength.get(),
            tiltX: p.motion.tiltX.get(),
            tiltY: p.motion.tiltY.get(),
            needle: p.motion.needle.get(),
            surfaced: p.surfaced,
            tone: p.tone,
            dark: p.dark,
            reduced: p.reduced,
          };
        });
        if (!scene) setFailed(true);
      })
      .catch(() => {
        sceneModule = null;
        if (!gone) setFailed(true);
      });
    return () => {
      gone = true;
      scene?.dispose();
    };
  }, []);

  if (failed) return null;
  return <canvas ref={canvas} className="tdl-puck-scene" width={SCENE_SIZE} height={SCENE_SIZE} aria-hidden="true" />;
}
