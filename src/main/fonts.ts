// Interface and reader faces, Latin subsets, all served from the app's own assets.
import "@fontsource/ibm-plex-sans/latin-400.css";
import "@fontsource/ibm-plex-sans/latin-500.css";
import "@fontsource/ibm-plex-sans/latin-600.css";
import "@fontsource/ibm-plex-sans/latin-700.css";
import "@fontsource/lexend/latin-400.css";
import "@fontsource/lexend/latin-700.css";
import "@fontsource/atkinson-hyperlegible/latin-400.css";
import "@fontsource/atkinson-hyperlegible/latin-700.css";
import "@fontsource/opendyslexic/latin-400.css";
import "@fontsource/opendyslexic/latin-700.css";
// Writing faces of the editor and the capture panel.
import "@fontsource/ia-writer-duo/latin-400.css";
import "@fontsource/ia-writer-duo/latin-400-italic.css";
import "@fontsource/ia-writer-duo/latin-700.css";
import "@fontsource/ia-writer-duo/latin-700-italic.css";
import "@fontsource/ia-writer-quattro/latin-400.css";
import "@fontsource/ia-writer-quattro/latin-400-italic.css";
import "@fontsource/ia-writer-quattro/latin-700.css";
import "@fontsource/ia-writer-quattro/latin-700-italic.css";
import "@fontsource/ia-writer-mono/latin-400.css";
import "@fontsource/ia-writer-mono/latin-700.css";
// The display face of the wordmark and splash.
import "@fontsource/bebas-neue/latin-400.css";
