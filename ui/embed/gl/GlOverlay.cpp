/*
 * Draws a TOverlay's frames with OpenGL into whatever context is current, over the program's own
 * picture. Nothing touches GL until the first Render(). That call runs TImpl::Start once: it loads
 * every function through the program's loader, detects OpenGL ES, and builds one shader program
 * and one vertex buffer. Every Render() then takes the overlay's Paint() and, if the start
 * succeeded and there is something to draw, runs Draw. Draw saves the GL state it changes in a
 * TGlState, uploads what changed into a texture of the content's size, and draws a cover quad and
 * a content quad with premultiplied blending. The saved state is put back when Draw returns.
 */
#include "ui/embed/gl/GlOverlay.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "ui/embed/gl/GlApi.h"

namespace ui::embed::gl {

namespace {

// GLSL 1.10 and GLSL ES 1.00 alike: no version line, a precision only
// where ES wants one. One program draws both: the cover in its colour, the
// pixels from the texture; both premultiplied.
constexpr const char* kVertexShader = R"(
attribute vec2 aPosition;
attribute vec2 aTexCoord;
varying vec2 vTexCoord;
void main() {
  vTexCoord = aTexCoord;
  gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";
// mix() with uTextured 0 yields uColor, with 1 the texel. Both are premultiplied, which the blend
// ONE, ONE_MINUS_SRC_ALPHA in Draw expects.
constexpr const char* kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D uPixels;
uniform vec4 uColor;
uniform float uTextured;
varying vec2 vTexCoord;
void main() {
  gl_FragColor = mix(uColor, texture2D(uPixels, vTexCoord), uTextured);
}
)";

// Attribute indices fixed before linking. Draw's VertexAttribPointer calls and the two attributes
// TGlState saves rely on these exact numbers.
constexpr GLuint kPosition = 0;
constexpr GLuint kTexCoord = 1;

// A null answer returns false, which stops Start's && chain at the first missing name and leaves
// the later entries null.
template <class F>
bool Load(TGlLoader ALoader, const char* AName, F& AFunction) {
  // Through a plain function type: the loader's answer is any signature.
  AFunction = reinterpret_cast<F>(reinterpret_cast<void (*)()>(ALoader(AName)));
  return AFunction != nullptr;
}

}  // namespace

// State kept across Render() calls. Program, Buffer and Texture are GL names owned here and
// deleted by TGlOverlay's destructor.
struct TGlOverlay::TImpl {
  TImpl(TOverlay& AOverlay, TGlLoader ALoader) : Overlay(AOverlay), Loader(ALoader) {}

  bool Start();
  GLuint Compile(GLenum AKind, const char* ASource);
  void Upload(const TOverlayFrame& AFrame, const TPixelRect& ARect);
  void Draw(const TOverlayFrame& AFrame);

  TOverlay& Overlay;
  TGlLoader Loader;
  TGlFunctions Gl{};
  // Set on the first Render() whatever the outcome, so a failed start is never retried; Ready
  // records whether it succeeded.
  bool Started = false;
  bool Ready = false;
  bool Es = false;  // OpenGL ES: no row length for uploads
  GLuint Program = 0;
  // Uniform locations, -1 until Start. GL ignores uniform calls at location -1.
  GLint ColorAt = -1, TexturedAt = -1, PixelsAt = -1;
  GLuint Buffer = 0;
  GLuint Texture = 0;
  // Size of the texture's allocated storage. When Content's size differs, Draw allocates again and
  // uploads all of it.
  int TextureWidth = 0;
  int TextureHeight = 0;
  // Reused between uploads: tightly packed rows for ES or for ARGB32 words. It grows to the
  // largest rectangle uploaded so far.
  std::vector<std::uint8_t> Staging;
};

bool TGlOverlay::TImpl::Start() {
  Started = true;
  // Without a loader the start fails, Ready stays false and Usable() reports false from then on.
  if (!Loader) return false;
  TGlFunctions& g = Gl;
  const bool loaded =
      Load(Loader, "glActiveTexture", g.ActiveTexture) && Load(Loader, "glAttachShader", g.AttachShader) &&
      Load(Loader, "glBindAttribLocation", g.BindAttribLocation) && Load(Loader, "glBindBuffer", g.BindBuffer) &&
      Load(Loader, "glBindTexture", g.BindTexture) &&
      Load(Loader, "glBlendEquationSeparate", g.BlendEquationSeparate) &&
      Load(Loader, "glBlendFuncSeparate", g.BlendFuncSeparate) && Load(Loader, "glBufferData", g.BufferData) &&
      Load(Loader, "glCompileShader", g.CompileShader) && Load(Loader, "glCreateProgram", g.CreateProgram) &&
      Load(Loader, "glCreateShader", g.CreateShader) && Load(Loader, "glDeleteBuffers", g.DeleteBuffers) &&
      Load(Loader, "glDeleteProgram", g.DeleteProgram) && Load(Loader, "glDeleteShader", g.DeleteShader) &&
      Load(Loader, "glDeleteTextures", g.DeleteTextures) && Load(Loader, "glDisable", g.Disable) &&
      Load(Loader, "glDisableVertexAttribArray", g.DisableVertexAttribArray) &&
      Load(Loader, "glDrawArrays", g.DrawArrays) && Load(Loader, "glEnable", g.Enable) &&
      Load(Loader, "glEnableVertexAttribArray", g.EnableVertexAttribArray) &&
      Load(Loader, "glGenBuffers", g.GenBuffers) && Load(Loader, "glGenTextures", g.GenTextures) &&
      Load(Loader, "glGetIntegerv", g.GetIntegerv) && Load(Loader, "glGetProgramiv", g.GetProgramiv) &&
      Load(Loader, "glGetShaderiv", g.GetShaderiv) && Load(Loader, "glGetString", g.GetString) &&
      Load(Loader, "glGetUniformLocation", g.GetUniformLocation) &&
      Load(Loader, "glGetVertexAttribiv", g.GetVertexAttribiv) &&
      Load(Loader, "glGetVertexAttribPointerv", g.GetVertexAttribPointerv) &&
      Load(Loader, "glIsEnabled", g.IsEnabled) && Load(Loader, "glLinkProgram", g.LinkProgram) &&
      Load(Loader, "glPixelStorei", g.PixelStorei) && Load(Loader, "glShaderSource", g.ShaderSource) &&
      Load(Loader, "glTexImage2D", g.TexImage2D) && Load(Loader, "glTexParameteri", g.TexParameteri) &&
      Load(Loader, "glTexSubImage2D", g.TexSubImage2D) && Load(Loader, "glUniform1f", g.Uniform1f) &&
      Load(Loader, "glUniform1i", g.Uniform1i) && Load(Loader, "glUniform4f", g.Uniform4f) &&
      Load(Loader, "glUseProgram", g.UseProgram) && Load(Loader, "glVertexAttribPointer", g.VertexAttribPointer) &&
      Load(Loader, "glViewport", g.Viewport);
  if (!loaded) return false;
  // May be null, for example when no context is current; that case is taken as desktop GL. The ES
  // version strings begin with "OpenGL ES".
  const auto* version = reinterpret_cast<const char*>(g.GetString(GL_VERSION));
  Es = version && std::string_view(version).starts_with("OpenGL ES");

  const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vertex || !fragment) {
    if (vertex) g.DeleteShader(vertex);
    if (fragment) g.DeleteShader(fragment);
    return false;
  }
  Program = g.CreateProgram();
  g.AttachShader(Program, vertex);
  g.AttachShader(Program, fragment);
  // Must come before LinkProgram to take effect.
  g.BindAttribLocation(Program, kPosition, "aPosition");
  g.BindAttribLocation(Program, kTexCoord, "aTexCoord");
  g.LinkProgram(Program);
  g.DeleteShader(vertex);  // they go with the program
  g.DeleteShader(fragment);
  GLint linked = 0;
  g.GetProgramiv(Program, GL_LINK_STATUS, &linked);
  // On failure the program is deleted and Program reset to 0, so the destructor, which runs only
  // when Ready, has nothing left to delete.
  if (!linked) {
    g.DeleteProgram(Program);
    Program = 0;
    return false;
  }
  ColorAt = g.GetUniformLocation(Program, "uColor");
  TexturedAt = g.GetUniformLocation(Program, "uTextured");
  PixelsAt = g.GetUniformLocation(Program, "uPixels");
  g.GenBuffers(1, &Buffer);
  return true;
}

// Returns 0 on any failure, the shader deleted. 0 is never a valid shader name, which is what
// Start tests.
GLuint TGlOverlay::TImpl::Compile(GLenum AKind, const char* ASource) {
  const GLuint shader = Gl.CreateShader(AKind);
  if (!shader) return 0;
  Gl.ShaderSource(shader, 1, &ASource, nullptr);
  Gl.CompileShader(shader);
  GLint compiled = 0;
  Gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled) return shader;
  Gl.DeleteShader(shader);
  return 0;
}

// ARect lies in the window's device pixels within Content; the texture is addressed from Content's
// corner. Example: Content at (100, 50) and ARect at (120, 60) give left 20 and top 10, so first
// is Pixels + 10 * Stride + 80. An empty rectangle uploads nothing.
void TGlOverlay::TImpl::Upload(const TOverlayFrame& AFrame, const TPixelRect& ARect) {
  if (ARect.IsEmpty()) return;
  // The texture holds the content, from its top-left corner.
  const int left = ARect.X0 - AFrame.Content.X0, top = ARect.Y0 - AFrame.Content.Y0;
  const std::uint8_t* first =
      AFrame.Pixels + static_cast<std::size_t>(top) * AFrame.Stride + static_cast<std::size_t>(left) * 4;
  // Four bytes a pixel in both layouts.
  const std::size_t rowBytes = static_cast<std::size_t>(ARect.Width()) * 4;
  // Rows of whole 4-byte pixels always meet an alignment of 4.
  Gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Desktop GL reads the rectangle straight out of the content's pixels;
  // ES 2 has no row length, and words 0xAARRGGBB need their bytes turned:
  // then the rectangle is copied out first.
  if (!Es && AFrame.Layout == TPixelLayout::RGBA) {
    // Row length counts pixels, so Stride / 4. It is reset to 0, tight rows, before returning.
    Gl.PixelStorei(GL_UNPACK_ROW_LENGTH, AFrame.Stride / 4);
    Gl.TexSubImage2D(GL_TEXTURE_2D, 0, left, top, ARect.Width(), ARect.Height(), GL_RGBA,
                     GL_UNSIGNED_BYTE, first);
    Gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return;
  }
  // Tightly packed rows, so ES needs no row length.
  Staging.resize(rowBytes * static_cast<std::size_t>(ARect.Height()));
  for (int y = 0; y < ARect.Height(); ++y) {
    const std::uint8_t* from = first + static_cast<std::size_t>(y) * AFrame.Stride;
    std::uint8_t* to = Staging.data() + static_cast<std::size_t>(y) * rowBytes;
    if (AFrame.Layout == TPixelLayout::RGBA) {
      std::memcpy(to, from, rowBytes);
      continue;
    }
    // Reads each word in the machine's order, as ARGB32 is defined, and writes bytes R, G, B, A.
    // Example: 0x80800000 becomes R 0x80, G 0, B 0, A 0x80.
    for (int x = 0; x < ARect.Width(); ++x) {
      std::uint32_t p;
      std::memcpy(&p, from + static_cast<std::size_t>(x) * 4, 4);
      to[x * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
      to[x * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
      to[x * 4 + 2] = static_cast<std::uint8_t>(p);
      to[x * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
    }
  }
  Gl.TexSubImage2D(GL_TEXTURE_2D, 0, left, top, ARect.Width(), ARect.Height(), GL_RGBA,
                   GL_UNSIGNED_BYTE, Staging.data());
}

namespace {

// The GL state Render changes, put back as it was.
class TGlState {
 public:
  // GL_TEXTURE0 is made active before the texture binding is read, so the saved binding belongs to
  // unit 0, the unit Draw samples from. On desktop GL the unpack buffer is unbound and the skips
  // zeroed, so uploads read from the client pointer itself.
  explicit TGlState(const TGlFunctions& AGl, bool AEs) : G(AGl), FEs(AEs) {
    G.GetIntegerv(GL_VIEWPORT, FViewport);
    FBlend = G.IsEnabled(GL_BLEND);
    G.GetIntegerv(GL_BLEND_SRC_RGB, &FSrcRgb);
    G.GetIntegerv(GL_BLEND_DST_RGB, &FDstRgb);
    G.GetIntegerv(GL_BLEND_SRC_ALPHA, &FSrcAlpha);
    G.GetIntegerv(GL_BLEND_DST_ALPHA, &FDstAlpha);
    G.GetIntegerv(GL_BLEND_EQUATION_RGB, &FEquationRgb);
    G.GetIntegerv(GL_BLEND_EQUATION_ALPHA, &FEquationAlpha);
    for (std::size_t i = 0; i < 4; ++i) FCaps[i] = G.IsEnabled(kCaps[i]);
    G.GetIntegerv(GL_CURRENT_PROGRAM, &FProgram);
    G.GetIntegerv(GL_ACTIVE_TEXTURE, &FActiveTexture);
    G.ActiveTexture(GL_TEXTURE0);
    G.GetIntegerv(GL_TEXTURE_BINDING_2D, &FTexture);
    G.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &FArrayBuffer);
    G.GetIntegerv(GL_UNPACK_ALIGNMENT, &FUnpackAlignment);
    if (!FEs) {
      G.GetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &FUnpackBuffer);
      G.GetIntegerv(GL_UNPACK_SKIP_PIXELS, &FSkipPixels);
      G.GetIntegerv(GL_UNPACK_SKIP_ROWS, &FSkipRows);
      G.GetIntegerv(GL_UNPACK_ROW_LENGTH, &FRowLength);
      if (FUnpackBuffer) G.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
      G.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
      G.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    }
    // Only attributes 0 and 1, the ones Draw changes.
    for (GLuint a = 0; a < 2; ++a) {
      TAttribute& s = FAttributes[a];
      G.GetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &s.Enabled);
      G.GetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_SIZE, &s.Size);
      G.GetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_TYPE, &s.Type);
      G.GetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &s.Normalized);
      G.GetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &s.Stride);
      G.GetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &s.Buffer);
      G.GetVertexAttribPointerv(a, GL_VERTEX_ATTRIB_ARRAY_POINTER, &s.Pointer);
    }
  }
  // Each attribute's buffer is bound before its VertexAttribPointer, because a saved pointer is an
  // offset into the buffer bound at that call. The array buffer binding is restored after that.
  // The texture is rebound while unit 0 is still active, and only then is the saved active unit
  // restored.
  ~TGlState() {
    for (GLuint a = 0; a < 2; ++a) {
      const TAttribute& s = FAttributes[a];
      G.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s.Buffer));
      G.VertexAttribPointer(a, s.Size, static_cast<GLenum>(s.Type), static_cast<GLboolean>(s.Normalized),
                            s.Stride, s.Pointer);
      if (s.Enabled) G.EnableVertexAttribArray(a);
      else G.DisableVertexAttribArray(a);
    }
    G.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(FArrayBuffer));
    G.PixelStorei(GL_UNPACK_ALIGNMENT, FUnpackAlignment);
    if (!FEs) {
      G.PixelStorei(GL_UNPACK_ROW_LENGTH, FRowLength);
      G.PixelStorei(GL_UNPACK_SKIP_PIXELS, FSkipPixels);
      G.PixelStorei(GL_UNPACK_SKIP_ROWS, FSkipRows);
      if (FUnpackBuffer) G.BindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(FUnpackBuffer));
    }
    G.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(FTexture));
    G.ActiveTexture(static_cast<GLenum>(FActiveTexture));
    G.UseProgram(static_cast<GLuint>(FProgram));
    for (std::size_t i = 0; i < 4; ++i) FCaps[i] ? G.Enable(kCaps[i]) : G.Disable(kCaps[i]);
    G.BlendEquationSeparate(static_cast<GLenum>(FEquationRgb), static_cast<GLenum>(FEquationAlpha));
    G.BlendFuncSeparate(static_cast<GLenum>(FSrcRgb), static_cast<GLenum>(FDstRgb),
                        static_cast<GLenum>(FSrcAlpha), static_cast<GLenum>(FDstAlpha));
    FBlend ? G.Enable(GL_BLEND) : G.Disable(GL_BLEND);
    G.Viewport(FViewport[0], FViewport[1], FViewport[2], FViewport[3]);
  }
  TGlState(const TGlState&) = delete;
  TGlState& operator=(const TGlState&) = delete;

 private:
  // The same capabilities Draw disables.
  static constexpr GLenum kCaps[4] = {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE};
  struct TAttribute {
    // Defaults as GL's initial attribute state.
    GLint Enabled = 0, Size = 4, Type = 0, Normalized = 0, Stride = 0, Buffer = 0;
    void* Pointer = nullptr;
  };
  const TGlFunctions& G;
  bool FEs;
  GLint FViewport[4] = {};
  GLboolean FBlend = 0;
  GLint FSrcRgb = 0, FDstRgb = 0, FSrcAlpha = 0, FDstAlpha = 0, FEquationRgb = 0, FEquationAlpha = 0;
  GLboolean FCaps[4] = {};
  GLint FProgram = 0, FActiveTexture = 0, FTexture = 0, FArrayBuffer = 0, FUnpackAlignment = 4;
  GLint FUnpackBuffer = 0, FSkipPixels = 0, FSkipRows = 0, FRowLength = 0;
  TAttribute FAttributes[2];
};

}  // namespace

// saved puts the state back when Draw returns. The viewport covers the whole window, since the
// quads' coordinates are computed against AFrame's Width and Height.
void TGlOverlay::TImpl::Draw(const TOverlayFrame& AFrame) {
  const TGlFunctions& g = Gl;
  TGlState saved(g, Es);
  g.Viewport(0, 0, AFrame.Width, AFrame.Height);
  for (GLenum cap : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE}) g.Disable(cap);
  g.Enable(GL_BLEND);
  g.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  // Premultiplied "over": result = source + destination * (1 - source alpha), for colour and alpha
  // alike.
  g.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  g.UseProgram(Program);
  // The sampler reads unit 0, the unit TGlState left active.
  g.Uniform1i(PixelsAt, 0);

  // 1. The texture of the content's size, made again when that changes:
  //    then all of it goes up, otherwise what changed.
  const TPixelRect& c = AFrame.Content;
  const bool pixels = !c.IsEmpty() && AFrame.Pixels;
  if (pixels) {
    bool fresh = false;
    // New storage holds undefined pixels, so a fresh texture takes all of Content. Otherwise only
    // Changed goes up, and an empty Changed uploads nothing.
    if (!Texture || TextureWidth != c.Width() || TextureHeight != c.Height()) {
      if (!Texture) g.GenTextures(1, &Texture);
      g.BindTexture(GL_TEXTURE_2D, Texture);
      g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, c.Width(), c.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      TextureWidth = c.Width();
      TextureHeight = c.Height();
      fresh = true;
    }
    g.BindTexture(GL_TEXTURE_2D, Texture);
    Upload(AFrame, fresh ? c : AFrame.Changed);
  }

  // 2. Two quads: the whole window in the cover's colour, the texture at
  //    the content's place. Pixel rows count from the top, as the
  //    texture's own rows.
  const float w = static_cast<float>(AFrame.Width), h = static_cast<float>(AFrame.Height);
  // Device pixels to clip space, rows from the top. Example: Width 800 and X0 200 give 200 / 800 *
  // 2 - 1 = -0.5; Height 600 and Y0 150 give 1 - 0.5 = 0.5. The top row lands at texture v 0,
  // where Upload put Content's first row.
  const float x0 = static_cast<float>(c.X0) / w * 2 - 1, y0 = 1 - static_cast<float>(c.Y0) / h * 2;
  const float x1 = static_cast<float>(c.X1) / w * 2 - 1, y1 = 1 - static_cast<float>(c.Y1) / h * 2;
  // Four floats a vertex (x, y, u, v), in triangle-strip order: top-left, top-right, bottom-left,
  // bottom-right. The cover's texture coordinates are unused because uTextured is 0 for it.
  const GLfloat quads[] = {
      -1, 1, 0, 0, 1, 1, 0, 0, -1, -1, 0, 0, 1, -1, 0, 0,  // the cover
      x0, y0, 0, 0, x1, y0, 1, 0, x0, y1, 0, 1, x1, y1, 1, 1,  // the content
  };
  g.BindBuffer(GL_ARRAY_BUFFER, Buffer);
  g.BufferData(GL_ARRAY_BUFFER, sizeof(quads), quads, GL_STREAM_DRAW);
  g.EnableVertexAttribArray(kPosition);
  g.EnableVertexAttribArray(kTexCoord);
  // A 16-byte stride; the texture coordinates start 8 bytes into each vertex.
  g.VertexAttribPointer(kPosition, 2, GL_FLOAT, 0, 4 * sizeof(GLfloat), nullptr);
  g.VertexAttribPointer(kTexCoord, 2, GL_FLOAT, 0, 4 * sizeof(GLfloat),
                        reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
  // Each colour byte is scaled by the opacity to premultiply it, and alpha is the opacity.
  // Example: a red byte 0x33 (51) at opacity 0.5 gives 51 / 255 * 0.5 = 0.1.
  if (AFrame.CoverOpacity > 0) {
    const float a = AFrame.CoverOpacity;
    auto channel = [a](TAlphaColor AColor, int AShift) {
      return static_cast<float>((AColor >> AShift) & 0xFF) / 255.0f * a;
    };
    g.Uniform4f(ColorAt, channel(AFrame.CoverColor, 16), channel(AFrame.CoverColor, 8),
                channel(AFrame.CoverColor, 0), a);
    g.Uniform1f(TexturedAt, 0);
    g.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  // Drawn after the cover, so the content blends over it.
  if (pixels) {
    g.Uniform1f(TexturedAt, 1);
    g.DrawArrays(GL_TRIANGLE_STRIP, 4, 4);
  }
}

// No GL calls here, so a context needs to be current only from the first Render() on.
TGlOverlay::TGlOverlay(TOverlay& AOverlay, TGlLoader ALoader)
    : FImpl(std::make_unique<TImpl>(AOverlay, ALoader)) {}

// Deletes the GL objects only after a successful start; this needs the same context current.
TGlOverlay::~TGlOverlay() {
  TImpl& p = *FImpl;
  if (!p.Ready) return;
  if (p.Texture) p.Gl.DeleteTextures(1, &p.Texture);
  if (p.Buffer) p.Gl.DeleteBuffers(1, &p.Buffer);
  if (p.Program) p.Gl.DeleteProgram(p.Program);
}

// The frame is taken from the overlay even when GL is unusable or the start failed, and Draw runs
// only when something is to be drawn.
void TGlOverlay::Render() {
  TImpl& p = *FImpl;
  if (!p.Started) p.Ready = p.Start();
  const TOverlayFrame& frame = p.Overlay.Paint();
  if (!p.Ready || frame.Empty()) return;
  p.Draw(frame);
}

// True before the first Render(); afterwards, whether the start succeeded.
bool TGlOverlay::Usable() const { return !FImpl->Started || FImpl->Ready; }

}  // namespace ui::embed::gl
