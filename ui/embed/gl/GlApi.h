// The few OpenGL declarations the adapter uses, written from Khronos's
// public OpenGL 2.1 and OpenGL ES 2.0 documentation: the types, the
// enumerant values, and a table of the functions, looked up at run time.
#pragma once

#include <cstddef>

namespace ui::embed::gl {

using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLfloat = float;
using GLboolean = unsigned char;
using GLchar = char;
using GLbitfield = unsigned int;
using GLsizeiptr = std::ptrdiff_t;

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows the GL entry points use the stdcall convention, so every function pointer in
// TGlFunctions carries it; a pointer with the default convention would unbalance the stack on each
// call.
#define LUMORA_GL_CALL __stdcall
#else
#define LUMORA_GL_CALL
#endif

// Enumerant values as the GL specifications define them. Draw and TGlState pass them straight to
// the looked-up functions, so a wrong value reaches the driver unchecked.
inline constexpr GLenum GL_TRIANGLE_STRIP = 0x0005;
// Source factor of the premultiplied blend: pixels and cover colour already carry their alpha.
inline constexpr GLenum GL_ONE = 1;
inline constexpr GLenum GL_ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr GLenum GL_CULL_FACE = 0x0B44;
inline constexpr GLenum GL_DEPTH_TEST = 0x0B71;
inline constexpr GLenum GL_STENCIL_TEST = 0x0B90;
// Queried together with the blend, capability, program, texture and buffer names below so that
// TGlState can save the program's state and put it back.
inline constexpr GLenum GL_VIEWPORT = 0x0BA2;
inline constexpr GLenum GL_BLEND = 0x0BE2;
inline constexpr GLenum GL_SCISSOR_TEST = 0x0C11;
// Desktop GL only: ES 2.0 has no row length, skip pixels or skip rows, so TGlState neither reads
// nor restores these there.
inline constexpr GLenum GL_UNPACK_ROW_LENGTH = 0x0CF2;
inline constexpr GLenum GL_UNPACK_SKIP_ROWS = 0x0CF3;
inline constexpr GLenum GL_UNPACK_SKIP_PIXELS = 0x0CF4;
inline constexpr GLenum GL_UNPACK_ALIGNMENT = 0x0CF5;
inline constexpr GLenum GL_TEXTURE_2D = 0x0DE1;
inline constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
inline constexpr GLenum GL_FLOAT = 0x1406;
inline constexpr GLenum GL_RGBA = 0x1908;
inline constexpr GLenum GL_VERSION = 0x1F02;
// The texture maps one to one onto device pixels, so no filtering is wanted.
inline constexpr GLenum GL_NEAREST = 0x2600;
inline constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
inline constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
inline constexpr GLenum GL_TEXTURE_WRAP_S = 0x2802;
inline constexpr GLenum GL_TEXTURE_WRAP_T = 0x2803;
inline constexpr GLenum GL_BLEND_EQUATION_RGB = 0x8009;
inline constexpr GLenum GL_TEXTURE_BINDING_2D = 0x8069;
inline constexpr GLenum GL_BLEND_DST_RGB = 0x80C8;
inline constexpr GLenum GL_BLEND_SRC_RGB = 0x80C9;
inline constexpr GLenum GL_BLEND_DST_ALPHA = 0x80CA;
inline constexpr GLenum GL_BLEND_SRC_ALPHA = 0x80CB;
inline constexpr GLenum GL_FUNC_ADD = 0x8006;
inline constexpr GLenum GL_CLAMP_TO_EDGE = 0x812F;
inline constexpr GLenum GL_TEXTURE0 = 0x84C0;
inline constexpr GLenum GL_ACTIVE_TEXTURE = 0x84E0;
// The vertex attribute queries read the state of attributes 0 and 1, the two the shader binds,
// before Draw overwrites them.
inline constexpr GLenum GL_VERTEX_ATTRIB_ARRAY_ENABLED = 0x8622;
inline constexpr GLenum GL_VERTEX_ATTRIB_ARRAY_SIZE = 0x8623;
inline constexpr GLenum GL_VERTEX_ATTRIB_ARRAY_STRIDE = 0x8624;
inline constexpr GLenum GL_VERTEX_ATTRIB_ARRAY_TYPE = 0x8625;
inline constexpr GLenum GL_VERTEX_ATTRIB_ARRAY_POINTER = 0x8645;
inline constexpr GLenum GL_VERTEX_ATTRIB_ARRAY_NORMALIZED = 0x886A;
inline constexpr GLenum GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING = 0x889F;
inline constexpr GLenum GL_BLEND_EQUATION_ALPHA = 0x883D;
inline constexpr GLenum GL_ARRAY_BUFFER = 0x8892;
inline constexpr GLenum GL_ARRAY_BUFFER_BINDING = 0x8894;
// The quads are written anew on every Draw and used once.
inline constexpr GLenum GL_STREAM_DRAW = 0x88E0;
// A bound pixel unpack buffer would turn the texture upload's pointer into an offset into that
// buffer, so TGlState unbinds it on desktop GL.
inline constexpr GLenum GL_PIXEL_UNPACK_BUFFER = 0x88EC;
inline constexpr GLenum GL_PIXEL_UNPACK_BUFFER_BINDING = 0x88EF;
inline constexpr GLenum GL_FRAGMENT_SHADER = 0x8B30;
inline constexpr GLenum GL_VERTEX_SHADER = 0x8B31;
inline constexpr GLenum GL_COMPILE_STATUS = 0x8B81;
inline constexpr GLenum GL_LINK_STATUS = 0x8B82;
inline constexpr GLenum GL_CURRENT_PROGRAM = 0x8B8D;

// The functions, by their GL names without the "gl".
struct TGlFunctions {
  // Filled by TGlOverlay's start from the loader, one name at a time. All of them must be found,
  // or the adapter never draws.
  void(LUMORA_GL_CALL* ActiveTexture)(GLenum);
  void(LUMORA_GL_CALL* AttachShader)(GLuint, GLuint);
  void(LUMORA_GL_CALL* BindAttribLocation)(GLuint, GLuint, const GLchar*);
  void(LUMORA_GL_CALL* BindBuffer)(GLenum, GLuint);
  void(LUMORA_GL_CALL* BindTexture)(GLenum, GLuint);
  void(LUMORA_GL_CALL* BlendEquationSeparate)(GLenum, GLenum);
  void(LUMORA_GL_CALL* BlendFuncSeparate)(GLenum, GLenum, GLenum, GLenum);
  void(LUMORA_GL_CALL* BufferData)(GLenum, GLsizeiptr, const void*, GLenum);
  void(LUMORA_GL_CALL* CompileShader)(GLuint);
  GLuint(LUMORA_GL_CALL* CreateProgram)();
  GLuint(LUMORA_GL_CALL* CreateShader)(GLenum);
  void(LUMORA_GL_CALL* DeleteBuffers)(GLsizei, const GLuint*);
  void(LUMORA_GL_CALL* DeleteProgram)(GLuint);
  void(LUMORA_GL_CALL* DeleteShader)(GLuint);
  void(LUMORA_GL_CALL* DeleteTextures)(GLsizei, const GLuint*);
  void(LUMORA_GL_CALL* Disable)(GLenum);
  void(LUMORA_GL_CALL* DisableVertexAttribArray)(GLuint);
  void(LUMORA_GL_CALL* DrawArrays)(GLenum, GLint, GLsizei);
  void(LUMORA_GL_CALL* Enable)(GLenum);
  void(LUMORA_GL_CALL* EnableVertexAttribArray)(GLuint);
  void(LUMORA_GL_CALL* GenBuffers)(GLsizei, GLuint*);
  void(LUMORA_GL_CALL* GenTextures)(GLsizei, GLuint*);
  void(LUMORA_GL_CALL* GetIntegerv)(GLenum, GLint*);
  void(LUMORA_GL_CALL* GetProgramiv)(GLuint, GLenum, GLint*);
  void(LUMORA_GL_CALL* GetShaderiv)(GLuint, GLenum, GLint*);
  // Read for GL_VERSION to tell OpenGL ES from desktop GL.
  const unsigned char*(LUMORA_GL_CALL* GetString)(GLenum);
  GLint(LUMORA_GL_CALL* GetUniformLocation)(GLuint, const GLchar*);
  void(LUMORA_GL_CALL* GetVertexAttribiv)(GLuint, GLenum, GLint*);
  // Saves the attribute's pointer, which is an offset when a buffer was bound with it.
  void(LUMORA_GL_CALL* GetVertexAttribPointerv)(GLuint, GLenum, void**);
  GLboolean(LUMORA_GL_CALL* IsEnabled)(GLenum);
  void(LUMORA_GL_CALL* LinkProgram)(GLuint);
  void(LUMORA_GL_CALL* PixelStorei)(GLenum, GLint);
  void(LUMORA_GL_CALL* ShaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*);
  // Called with null data, it only allocates the texture's storage.
  void(LUMORA_GL_CALL* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                   const void*);
  void(LUMORA_GL_CALL* TexParameteri)(GLenum, GLenum, GLint);
  void(LUMORA_GL_CALL* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                      const void*);
  // Sets uTextured: 0 draws the cover colour, 1 the texture.
  void(LUMORA_GL_CALL* Uniform1f)(GLint, GLfloat);
  void(LUMORA_GL_CALL* Uniform1i)(GLint, GLint);
  void(LUMORA_GL_CALL* Uniform4f)(GLint, GLfloat, GLfloat, GLfloat, GLfloat);
  void(LUMORA_GL_CALL* UseProgram)(GLuint);
  void(LUMORA_GL_CALL* VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
  void(LUMORA_GL_CALL* Viewport)(GLint, GLint, GLsizei, GLsizei);
};

}  // namespace ui::embed::gl
