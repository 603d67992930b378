#pragma once

#include <cstdint>

namespace Graphics::OGL {

// SDL attributes of the context: OpenGL 3.2 core, 8-bit RGBA, double
// buffered, no depth, stencil or multisampling in the window itself (all
// drawing goes to render targets). The debug flag replaces forward
// compatibility when both are asked for.
void SetContextAttributes(bool forwardCompatible, bool debug);
// The context flags SetContextAttributes asks for.
int32_t ContextFlags(bool forwardCompatible, bool debug);
// SDL window flags: hidden wins over full screen.
uint32_t WindowFlags(bool hidden, bool fullscreen, bool resizable);

// Swap interval -1 (adaptive) when on, 0 when off. A driver that refuses
// adaptive sync gets plain sync instead, which is logged.
void SetSwapInterval(bool vsync);

// Loads the OpenGL entry points, installs the debug-message callback when
// asked, checks the version and extensions the renderer needs and sets the
// depth convention. A missing requirement is fatal, with its message.
void InitGLFunctions(bool enableDebugMessages, bool gl3ForwardCompatible);

// The OpenGL state set once at start: culling, depth test on greater with
// depth cleared to 0, alpha blending function, hints, seamless cube maps and
// point sizes from shaders.
void SetFixedGLState();

} // namespace Graphics::OGL
