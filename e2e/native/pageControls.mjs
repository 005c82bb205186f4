// Pressing the main window's buttons and closing its intro cards the way a user does.
import { waitFor } from './harness.mjs';

// Presses the button with this accessible name (label or text) with a real pointer click; with
// `within`, the one inside the first element that selector finds. Answers false when there is none.
export async function clickButton(app, name, within = 'body') {
  const found = await app.execute(
    `const [name, within] = arguments;
     const button = [...(document.querySelector(within)?.querySelectorAll('button') ?? [])].find(
       (b) => (b.getAttribute('aria-label') || b.innerText).trim() === name);
     if (!button) return false;
     document.querySelectorAll('[data-test-press]').forEach((b) => b.removeAttribute('data-test-press'));
     button.setAttribute('data-test-press', '');
     return true;`,
    [name, within],
  );
  if (!found) return false;
  await app.clickElement('[data-test-press]');
  return true;
}

// Waits for the intro card that closes with `button`, closes it and waits for it to leave.
export async function closeIntro(app, button) {
  await waitFor(() => clickButton(app, button), { timeout: 20000, what: `the "${button}" intro` });
  await waitFor(() => app.execute(`return !document.querySelector('[class*="tdl-intro-layer"]');`), {
    what: 'the intro to close',
  });
}
