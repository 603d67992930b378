/*
 * Ties Dear ImGui to the program's window, renderer, fonts and input. The constructor reads font
 * definitions without an ImGui context, Init creates the context with its backends and cursors,
 * and Uninit takes them down again. Between those two, each frame runs NewFrame, the UI's own
 * drawing, then Render, which ends the frame itself. Window events enter through ProcessEvent and
 * reach ImGui by way of m_input, either at once or when a later NewFrame releases them, so ImGui
 * sees the keys, pointer and buttons as handed on rather than as SDL holds them now.
 */
#include "ui/Instance.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "ui/ImGuiCompat.h"
#include "ui/ImGuiRenderer.h"
#include "ui/ImGuiStyleStack.h"
#include "ui/LayoutFile.h"
#include "ui/SvgRasterizer.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace Cv {
CvGui::Instance* gui = nullptr;
} // namespace Cv

namespace CvGui {

namespace {

// Compares the last five characters without regard to case: "a.JSON" has six, so the loop starts
// at index 1. The length test keeps the index from wrapping below zero, and the cast keeps tolower
// defined for bytes above 127, which occur in UTF-8 paths.
bool EndsWithJson(const std::string& path) {
    if (path.size() <= 4 || path.size() < 5)
        return false;
    static const char suffix[] = ".json";
    for (size_t i = 0; i < 5; i++)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - 5 + i])) != suffix[i])
            return false;
    return true;
}

// Scales channels from 0..255 to ImGui's 0..1, so 51 becomes 0.2. Nothing is clamped.
ImVec4 Bytes(int r, int g, int b, int a) {
    const float k = 1.0f / 255.0f;
    return ImVec4(float(r) * k, float(g) * k, float(b) * k, float(a) * k);
}

// Sets only the entries listed; the others keep what ImGuiStyle's constructor gave them. It
// touches no global ImGui state, so the Instance constructor can call it before a context exists.
void SetDebugStyle(ImGuiStyle& style) {
    style.FramePadding = ImVec2(6, 5);
    style.WindowRounding = 5;
    style.ChildRounding = style.FrameRounding = style.GrabRounding = style.TabRounding = 2;
    style.FrameBorderSize = style.TabBorderSize = 1;
    ImVec4* c = style.Colors;
    c[ImGuiCol_WindowBg] = Bytes(24, 26, 31, 255);
    c[ImGuiCol_ChildBg] = Bytes(20, 22, 26, 255);
    c[ImGuiCol_PopupBg] = Bytes(20, 22, 26, 240);
    c[ImGuiCol_Border] = Bytes(0, 0, 0, 255);
    c[ImGuiCol_FrameBg] = Bytes(33, 36, 43, 255);
    c[ImGuiCol_FrameBgHovered] = Bytes(45, 50, 59, 255);
    c[ImGuiCol_FrameBgActive] = Bytes(56, 126, 210, 255);
    c[ImGuiCol_TitleBg] = Bytes(20, 23, 26, 255);
    c[ImGuiCol_TitleBgActive] = Bytes(27, 31, 35, 255);
    c[ImGuiCol_TitleBgCollapsed] = Bytes(15, 17, 19, 255);
    c[ImGuiCol_MenuBarBg] = Bytes(20, 23, 26, 255);
    c[ImGuiCol_ScrollbarBg] = Bytes(19, 20, 24, 255);
    c[ImGuiCol_ScrollbarGrab] = Bytes(33, 36, 43, 255);
    c[ImGuiCol_ScrollbarGrabHovered] = Bytes(81, 88, 105, 255);
    c[ImGuiCol_ScrollbarGrabActive] = Bytes(100, 109, 130, 255);
    c[ImGuiCol_Button] = Bytes(51, 56, 67, 255);
    c[ImGuiCol_Header] = Bytes(51, 56, 67, 255);
    c[ImGuiCol_HeaderHovered] = Bytes(56, 126, 210, 255);
    c[ImGuiCol_HeaderActive] = Bytes(66, 150, 250, 255);
    c[ImGuiCol_TabHovered] = Bytes(66, 150, 250, 255);
    c[ImGuiCol_Tab] = Bytes(20, 23, 26, 255);
    c[ImGuiCol_TabActive] = Bytes(60, 133, 224, 255); // the selected tab
}

// The program's arrow: "X" black, "." white, blank transparent.
const char* const ARROW_ROWS[24] = {
    "XXXXXXXXXX              ", "X.........X             ", "X..........X            ",
    "X...........X           ", "X............X          ", "X.............X         ",
    "X..............X        ", "X...............X       ", "X................X      ",
    "X.................X     ", " X.................X    ", "  X..........    ...X   ",
    "   X........      ...X  ", "    X......        ...X ", "     X.....        ....X",
    "      X....        ...X ", "       X...        ..X  ", "        X...      ..X   ",
    "         X...    ..X    ", "          X.......X     ", "           X.....X      ",
    "            X...X       ", "             X.X        ", "              X         ",
};

// SDL takes one bit per pixel, highest bit leftmost, so a row of 24 pixels is 3 bytes. Data and
// mask both set give black, mask alone white, neither transparent. The "X" at row 1, column 10
// sets bit 0x20 of byte 1 * 3 + 1 = 4 in both arrays.
SDL_Cursor* CreateArrowCursor() {
    Uint8 data[24 * 3] = {};
    Uint8 mask[24 * 3] = {};
    for (int row = 0; row < 24; row++) {
        for (int col = 0; col < 24; col++) {
            const Uint8 bit = Uint8(0x80 >> (col % 8));
            const char c = ARROW_ROWS[row][col];
            if (c == 'X') {
                data[row * 3 + col / 8] |= bit;
                mask[row * 3 + col / 8] |= bit;
            } else if (c == '.') {
                mask[row * 3 + col / 8] |= bit;
            }
        }
    }
    // The hot spot is pixel (0, 0), the arrow's tip.
    return SDL_CreateCursor(data, mask, 24, 24, 0, 0);
}

// Hands an event to ImGui's SDL backend. The backend reads the modifiers
// from SDL's state as it is now, after every event polled, which need not
// be where the keys handed on so far left them: the modifiers are those
// keys' states, so that a shortcut typed within one frame keeps its Ctrl.
void PassToImGui(const SDL_Event& event) {
    // The backend goes first: it writes the modifiers too, and the lines below must have the last
    // word.
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return;
    ImGuiIO& io = ImGui::GetIO();
    // Either side's key counts: letting go of left Ctrl while right Ctrl is down leaves KeyCtrl
    // set. KeysDown is indexed by SDL scancode here.
    const auto down = [&io](SDL_Scancode left, SDL_Scancode right) {
        return io.KeysDown[left] || io.KeysDown[right];
    };
    io.KeyShift = down(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
    io.KeyCtrl = down(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
    io.KeyAlt = down(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    io.KeySuper = down(SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI);
}

// Formats the message before logging it, so braces in ImGui's text are not read as placeholders.
// vsnprintf cuts it at 511 characters and always ends it with a null.
void LogRecovery(void*, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Log::Warning("ImGui: {}\n", text);
}

} // namespace

Instance::Instance(TaskGraph* tasks) : m_tasks(tasks) {
    for (FileSystem::FileEnumerator files(FileSystem::gameDataFiles, "fonts"); !files.Finished();
         files.Next()) {
        const std::string& path = files.Current().GetPath();
        if (!EndsWithJson(path))
            continue;
        // A file that fails to parse costs only itself and the loop goes on to the next. Only JSON
        // exceptions are caught; others leave the constructor.
        try {
            LoadFontDefinitions(path);
        } catch (const nlohmann::json::exception&) {
            Log::Warning("Malformed font definition file {}, not loading.", path);
        }
    }
    Log::Info("Loaded CvGui fonts from disk:");
    for (const auto& [name, definition] : m_fontDefinitions)
        DumpFontDefinition(definition);
    // The font others fall back to must exist even if no definition file brought it in at this
    // size.
    if (!m_fonts.count(FontKey(DEFAULT_FONT, DEFAULT_FONT_SIZE)))
        AddFont(DEFAULT_FONT, DEFAULT_FONT_SIZE);
    SetDebugStyle(m_debugStyle);
}

Instance::~Instance() = default;

// A null renderer ends here as well, since it is tested before its type is read.
void Instance::CheckRendererType() const {
    if (!m_renderer || m_renderer->GetRendererType() != Graphics::RENDERER_OPENGL_3)
        Log::FatalPrintf("RENDERER_DUMMY is not a valid renderer, aborting.");
}

// The order matters: the context must exist before the SDL backend and the style calls, which work
// on the current context, and m_renderer must be set before CheckRendererType reads it.
void Instance::Init(Graphics::Renderer* renderer, std::string layoutFile) {
    m_renderer = renderer;
    m_layoutFile = std::move(layoutFile);
    m_bridge = std::make_unique<ImGuiRenderer>(renderer);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui_ImplSDL2_InitForOpenGL(renderer->GetSDLWindow(), nullptr);
    CheckRendererType();
    m_bridge->Init();
    ImGui::StyleColorsDark();

    ImGuiIO& io = ImGui::GetIO();
    // The program sets the mouse cursor itself (its own arrow); keyboard
    // navigation stays off, so Ctrl+Tab never switches windows.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
    // Without a file name ImGui neither reads nor writes its layout by itself, leaving that to
    // LayoutFile.
    io.IniFilename = nullptr;
    if (!m_layoutFile.empty())
        LayoutFile::Load(FileSystem::userFiles, m_layoutFile);

    // A cursor SDL could not create stays null in its slot, and UpdateMouseCursor then shows the
    // arrow instead.
    m_cursors[ImGuiMouseCursor_Arrow] = CreateArrowCursor();
    m_cursors[ImGuiMouseCursor_TextInput] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    m_cursors[ImGuiMouseCursor_ResizeAll] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
    m_cursors[ImGuiMouseCursor_ResizeNS] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
    m_cursors[ImGuiMouseCursor_ResizeEW] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
    m_cursors[ImGuiMouseCursor_ResizeNESW] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW);
    m_cursors[ImGuiMouseCursor_ResizeNWSE] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
    m_cursors[ImGuiMouseCursor_Hand] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    m_cursors[ImGuiMouseCursor_NotAllowed] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
}

// The layout is saved and both backends shut down while the context still lives, as they need it.
// Cursors are freed whatever the renderer, and their slots cleared, so a second call finds neither
// a context nor cursors to release.
void Instance::Uninit() {
    DeleteSVGTextures();
    if (m_renderer && m_renderer->GetRendererType() == Graphics::RENDERER_OPENGL_3 &&
        ImGui::GetCurrentContext()) {
        if (!m_layoutFile.empty())
            LayoutFile::Save(FileSystem::userFiles, m_layoutFile);
        m_bridge->Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    Compat::ForgetMissingGlyphs();
    for (SDL_Cursor*& cursor : m_cursors) {
        if (cursor)
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
}

// Hides the system cursor when ImGui wants none or draws its own. Otherwise it picks the shape,
// with the arrow standing in for an index out of range or an empty slot.
void Instance::UpdateMouseCursor(ImGuiMouseCursor cursor) {
    if (cursor == ImGuiMouseCursor_None || ImGui::GetIO().MouseDrawCursor) {
        SDL_ShowCursor(SDL_FALSE);
        return;
    }
    SDL_Cursor* shape = cursor >= 0 && cursor < ImGuiMouseCursor_COUNT ? m_cursors[cursor] : nullptr;
    if (!shape)
        shape = m_cursors[ImGuiMouseCursor_Arrow];
    // Setting a cursor talks to the window system even when it is the same
    // one: only a change is passed on, not one per frame.
    if (SDL_GetCursor() != shape)
        SDL_SetCursor(shape);
    SDL_ShowCursor(SDL_TRUE);
}

void Instance::NewFrame() {
    // Font work is done before ImGui::NewFrame, which locks the atlas until the frame ends.
    AddMissingGlyphs();
    CollectRasterisations();
    if (m_fontsDirty)
        BakeFonts();
    CheckRendererType();
    // This is still the shape the previous frame asked for; ImGui::NewFrame resets it to the
    // arrow.
    UpdateMouseCursor(ImGui::GetMouseCursor());
    m_input.SetFieldHasKeyboard(InputTrickle::ImGuiFieldHasKeyboard());
    m_input.ReleaseWaiting(PassToImGui);
    ImGui_ImplSDL2_NewFrame();
    // Must sit between the two NewFrame calls: the backend's has just overwritten the pointer and
    // buttons, and ImGui's is about to read them.
    UsePointerHandedOn();
    ImGui::NewFrame();
    m_input.FrameBegan();
    if (!m_layoutFile.empty())
        LayoutFile::SaveIfWanted(FileSystem::userFiles, m_layoutFile);
    StyleStack::Reset();
    m_renderer->CheckRenderErrors("CvGui::Instance::NewFrame", 488);
    ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
}

void Instance::EndFrame() {
    // 1.86 aborts on a frame left unbalanced (by a failed script, say): close what was left open first.
    ImGui::ErrorCheckEndFrameRecover(LogRecovery);
    ImGui::EndFrame();
}

// ImGui::Render must run before GetDrawData, whose result holds only until the next
// ImGui::NewFrame.
void Instance::Render() {
    EndFrame();
    m_renderer->FlushCommandBuffers();
    ImGui::Render();
    if (m_renderer->GetRendererType() == Graphics::RENDERER_OPENGL_3)
        m_bridge->RenderDrawData(ImGui::GetDrawData());
}

// Does nothing, and logs nothing, without an instance, before Init has made the bridge, or for a
// null texture.
void PrimeImage(Graphics::Texture* texture, std::string_view what) {
    if (!Cv::gui || !Cv::gui->GetBridge() || !texture)
        return;
    Cv::gui->GetBridge()->PrimeTexture(texture);
    Log::Verbose("Image of the {} drawn unseen where it is made\n", what);
}

// Returns false for every event, so the result does not tell a caller whether the UI used it. It
// needs the context, so call it between Init and Uninit.
bool Instance::ProcessEvent(const SDL_Event& event) {
    m_input.SetFieldHasKeyboard(InputTrickle::ImGuiFieldHasKeyboard());
    m_input.Take(event, PassToImGui);
    return false;
}

void Instance::UsePointerHandedOn() {
    // The backend reads the pointer and the buttons as they are now, which
    // need not be where the events handed on so far left them: a click let
    // go just before the pointer moved on counts where it was let go.
    ImGuiIO& io = ImGui::GetIO();
    const std::optional<SDL_Point> pointer = m_input.Pointer();
    // The backend marks the position invalid when the mouse is not over the window; that mark is
    // kept, so that nothing counts as hovered.
    if (pointer && ImGui::IsMousePosValid(&io.MousePos))
        io.MousePos = ImVec2(float(pointer->x), float(pointer->y));
    // ImGui's left, right and middle buttons, the backend's three.
    static const Uint8 buttons[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    // SDL numbers right 3 and middle 2, while ImGui's indices are 1 and 2, hence the table. The
    // buttons are set even when the pointer is not, so a release outside the window still arrives.
    for (int i = 0; i < 3; ++i)
        io.MouseDown[i] = m_input.ButtonDown(buttons[i]);
}

// Swaps rather than copies: while the debug style is active, m_debugStyle holds the normal one,
// and GetDebugStyle returns that. The flag stops a second call from swapping back. Calls do not
// nest; one RestoreStyle undoes any number of them.
void Instance::UseDefaultStyle() {
    if (!m_debugStyleActive)
        std::swap(ImGui::GetStyle(), m_debugStyle);
    m_debugStyleActive = true;
}

void Instance::RestoreStyle() {
    if (!m_debugStyleActive)
        return;
    std::swap(ImGui::GetStyle(), m_debugStyle);
    m_debugStyleActive = false;
}

// Returns the texture at once, while the queued task has yet to fill it. The caller must not
// delete it, as it is registered for DeleteSVGTextures at Uninit. Here `tasks` must not be null,
// though an Instance may have no task graph.
Graphics::Texture* LoadTextureFromSVG(Graphics::Renderer* renderer, TaskGraph* tasks, const std::string& path,
                                      int width, int height) {
    Graphics::Texture* texture =
        renderer->CreateTexture(Graphics::UncompressedRgbaDescriptor(width, height, Graphics::LINEAR_CLAMP));
    AddSVGTexture(texture);
    tasks->QueueTask(new RasterizeSVGTextureTask(tasks, path, width, height, texture));
    return texture;
}

} // namespace CvGui
