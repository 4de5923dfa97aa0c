#pragma once

// Registers the compiled-in resources (texts, bundle settings, stylesheet, images).
// Resources in a static library are only linked when something names them: call once at start-up.
void initBrevanResources();
