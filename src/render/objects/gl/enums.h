/*
 * Holds GL's numeric codes as typed constants, so that the tables and commands can name them
 * without a GL header. The format tables turn host formats into these codes, the command buffer
 * stores them as plain ints, and replay passes them on unchanged, so each value has to match GL's
 * own number.
 */
#pragma once

/// The GL constants that the command layer passes to the page. They bear GL's own names, which are macros to whoever
/// includes a GL header.
namespace skiff::RGLEnum {

// Also serves as "no such code": compressed texture formats carry it as external format and type,
// and `GetWebglType` returns it for a format it does not match. It shares the value 0 with
// `GL_POINTS`, so the two can't be told apart by number.
inline constexpr int GL_NONE = 0;
inline constexpr int GL_POINTS = 0x0000;
inline constexpr int GL_LINES = 0x0001;
inline constexpr int GL_LINE_LOOP = 0x0002;
inline constexpr int GL_LINE_STRIP = 0x0003;
inline constexpr int GL_TRIANGLES = 0x0004;
inline constexpr int GL_TRIANGLE_STRIP = 0x0005;
inline constexpr int GL_TRIANGLE_FAN = 0x0006;

inline constexpr int GL_CULL_FACE = 0x0B44;
inline constexpr int GL_DEPTH_TEST = 0x0B71;
inline constexpr int GL_BLEND = 0x0BE2;

inline constexpr int GL_BYTE = 0x1400;
inline constexpr int GL_UNSIGNED_BYTE = 0x1401;
inline constexpr int GL_SHORT = 0x1402;
inline constexpr int GL_UNSIGNED_SHORT = 0x1403;
inline constexpr int GL_INT = 0x1404;
inline constexpr int GL_UNSIGNED_INT = 0x1405;
inline constexpr int GL_FLOAT = 0x1406;
inline constexpr int GL_HALF_FLOAT = 0x140B;
inline constexpr int GL_FLOAT_VEC4 = 0x8B52;
inline constexpr int GL_SAMPLER_2D = 0x8B5E;

inline constexpr int GL_ARRAY_BUFFER = 0x8892;
inline constexpr int GL_ELEMENT_ARRAY_BUFFER = 0x8893;
inline constexpr int GL_UNIFORM_BUFFER = 0x8A11;
inline constexpr int GL_STATIC_DRAW = 0x88E4;
inline constexpr int GL_DYNAMIC_DRAW = 0x88E8;
// Texture units count up from here: unit 2 is selected with 0x84C0 + 2 = 0x84C2.
inline constexpr int GL_TEXTURE0 = 0x84C0;
inline constexpr int GL_TEXTURE_2D = 0x0DE1;
inline constexpr int GL_TEXTURE_3D = 0x806F;
inline constexpr int GL_TEXTURE_CUBE_MAP = 0x8513;
inline constexpr int GL_TEXTURE_2D_ARRAY = 0x8C1A;

inline constexpr int GL_RGBA = 0x1908;
inline constexpr int GL_RGBA8 = 0x8058;
inline constexpr int GL_RGBA8_SNORM = 0x8F97;
inline constexpr int GL_SRGB8_ALPHA8 = 0x8C43;
inline constexpr int GL_RGBA16F = 0x881A;
inline constexpr int GL_COMPRESSED_RGBA_S3TC_DXT5_EXT = 0x83F3;
inline constexpr int GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT = 0x8C4F;
inline constexpr int GL_COMPRESSED_RGBA_BPTC_UNORM = 0x8E8C;
inline constexpr int GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM = 0x8E8D;
// Only square blocks are listed, hence the gaps in the numbering. The sRGB code of a block size
// lies 0x20 above its linear one: 8x8 is 0x93B7 here and 0x93D7 below.
inline constexpr int GL_COMPRESSED_RGBA_ASTC_4x4 = 0x93B0;
inline constexpr int GL_COMPRESSED_RGBA_ASTC_5x5 = 0x93B2;
inline constexpr int GL_COMPRESSED_RGBA_ASTC_6x6 = 0x93B4;
inline constexpr int GL_COMPRESSED_RGBA_ASTC_8x8 = 0x93B7;
inline constexpr int GL_COMPRESSED_RGBA_ASTC_10x10 = 0x93BB;
inline constexpr int GL_COMPRESSED_RGBA_ASTC_12x12 = 0x93BD;
inline constexpr int GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4 = 0x93D0;
inline constexpr int GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5 = 0x93D2;
inline constexpr int GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6 = 0x93D4;
inline constexpr int GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8 = 0x93D7;
inline constexpr int GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10 = 0x93DB;
inline constexpr int GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12 = 0x93DD;

}  // namespace skiff::RGLEnum
