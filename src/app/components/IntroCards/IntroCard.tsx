// A one-time welcome card over the list or the note page.

import { useEffect } from "react";
import { createPortal } from "react-dom";
import { AnimatePresence, motion } from "motion/react";
import type { IntroScreen } from "../../lib/introMarks";
import { currentPlatformWords } from "../Chrome/platformWords";
import { introContent, splitKeycaps } from "./introContent";
import "./IntroCard.css";

export interface IntroCardProps {
  variant: IntroScreen;
  isOpen: boolean;
  onDismiss(): void;
}

export function IntroCard({ variant, isOpen, onDismiss }: IntroCardProps) {
  const content = introContent(variant, currentPlatformWords().mac);

  // Ahead of every other Escape handler: dismissing must not also leave the note.
  useEffect(() => {
    if (!isOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      onDismiss();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [isOpen, onDismiss]);

  return createPortal(
    <AnimatePresence>
      {isOpen && (
        <motion.div
          className={`tdl-intro-layer is-${variant}`}
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={{ duration: 0.18 }}
          onMouseDown={(e) => e.target === e.currentTarget && onDismiss()}
        >
          <motion.div
            className="tdl-intro-card"
            role="dialog"
            aria-modal="true"
            aria-label={content.title}
            initial={{ opacity: 0, y: 16, scale: 0.98 }}
            animate={{ opacity: 1, y: 0, scale: 1 }}
            exit={{ opacity: 0, y: 16, scale: 0.98 }}
            transition={{ type: "spring", stiffness: 360, damping: 32 }}
          >
            <button type="button" className="tdl-intro-close" aria-label="Close introduction" onClick={onDismiss}>
              <i className="ri-close-line" aria-hidden="true" />
            </button>
            <div className="tdl-intro-head">
              <div>
                <div className="tdl-intro-eyebrow">{content.eyebrow}</div>
                <h2 className="tdl-intro-title">{content.title}</h2>
                <p className="tdl-intro-text">{content.text}</p>
              </div>
              <div className="tdl-intro-deco" aria-hidden="true" />
            </div>
            <div className="tdl-intro-sections">
              {content.sections.map((section) => (
                <div className="tdl-intro-section" key={section.label}>
                  <div className="tdl-intro-label">{section.label}</div>
                  <div>
                    <h3>{section.heading}</h3>
                    <p>
                      {splitKeycaps(section.text, section.keycaps).map((piece, i) =>
                        piece.key ? (
                          <kbd key={i} className="tdl-keycap">
                            {piece.text}
                          </kbd>
                        ) : (
                          <span key={i}>{piece.text}</span>
                        ),
                      )}
                    </p>
                  </div>
                </div>
              ))}
            </div>
            <div className="tdl-intro-foot">
              <button type="button" className="tdl-intro-button" onClick={onDismiss}>
                {content.button}
              </button>
            </div>
          </motion.div>
        </motion.div>
      )}
    </AnimatePresence>,
    document.body,
  );
}
