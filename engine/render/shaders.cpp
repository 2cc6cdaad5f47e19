/*
 * Holds the GLSL text of the renderer's programs as pairs of vertex and fragment bodies that agree
 * on the names of their in and out variables. The bodies carry no #version line, so ShaderHeader's
 * text has to come first. The mesh and shadow programs read position and model matrix from the
 * same attribute locations, so one vertex layout serves both. The sky and full-screen vertex
 * shaders read no attributes: they build one oversized triangle from gl_VertexID 0 to 2, and the
 * full-screen one feeds the blur, motion blur and FXAA passes.
 */
#include "engine/render/shaders.h"

namespace engine::render::shaders {

// GLSL ES gives fragment shaders no default precision for float, nor one for sampler2DShadow, so
// the ES header sets both; without them the mesh fragment shader would not compile there.
const char* ShaderHeader(bool gles) {
  // #version has to precede everything but blank space and comments, and each text ends in a
  // newline so that the body starts on a line of its own.
  return gles ? "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n"
              : "#version 330 core\n";
}

// ---- Lit meshes ------------------------------------------------------------------------

// Each instance's pose and material colour are vertex attributes that advance once an
// instance (locations 4 to 12, the layout of GpuInstance), read from the frame's instance
// data: one program draws a mesh once or many times. Attributes cost a software rasteriser
// one fetch for a run of vertices, where a uniform block indexed by the instance is read one
// vertex at a time.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in mat4 a_model;         // 4 to 7
layout(location = 8) in mat3 a_normal_matrix;  // 8 to 10
layout(location = 11) in vec4 a_instance_color;
layout(location = 12) in vec4 a_uv_transform;  // scale xy, offset zw
uniform mat4 u_view_proj;
uniform mat4 u_light_view_proj;
uniform float u_use_vertex_color;
out vec3 v_world;
flat out vec3 v_normal;
out vec2 v_uv;
flat out vec4 v_color;
out vec4 v_light_clip;
void main() {
  vec4 world = a_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = a_normal_matrix * a_normal;
  v_uv = a_uv * a_uv_transform.xy + a_uv_transform.zw;
  v_color = u_use_vertex_color > 0.5 ? a_instance_color * a_color : a_instance_color;
  v_light_clip = u_light_view_proj * world;
  gl_Position = u_view_proj * world;
}
)";

const char* const kMeshFragment = R"(
in vec3 v_world;
flat in vec3 v_normal;
in vec2 v_uv;
flat in vec4 v_color;
in vec4 v_light_clip;
uniform float u_use_texture;
uniform float u_unlit;
uniform sampler2D u_texture;
uniform vec3 u_to_light;      // unit, toward the light
uniform vec3 u_light_color;   // colour * intensity
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
uniform float u_shadow_strength;  // 0 when shadows are off for this draw
uniform sampler2DShadow u_shadow_map;
uniform vec2 u_shadow_texel;
uniform vec3 u_camera_position;
uniform vec4 u_fog;           // start, end, on (0/1), unused
uniform vec3 u_fog_color;
out vec4 frag_color;

float ShadowFactor(vec3 n) {
  if (u_shadow_strength <= 0.0) return 1.0;
  vec3 p = v_light_clip.xyz / v_light_clip.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float slope = clamp(1.0 - dot(n, u_to_light), 0.0, 1.0);
  float bias = 0.0015 + 0.004 * slope;
  // Four taps of hardware 2x2 comparisons on a rotated grid: a soft edge at little cost.
  vec2 o1 = vec2(-0.6, -1.4) * u_shadow_texel, o2 = vec2(1.4, -0.6) * u_shadow_texel;
  float z = p.z - bias;
  float lit = texture(u_shadow_map, vec3(p.xy + o1, z)) + texture(u_shadow_map, vec3(p.xy - o1, z));
  lit += texture(u_shadow_map, vec3(p.xy + o2, z)) + texture(u_shadow_map, vec3(p.xy - o2, z));
  lit *= 0.25;
  // Fade out toward the edge of the shadowed area.
  vec2 edge = min(p.xy, 1.0 - p.xy);
  float fade = clamp(min(edge.x, edge.y) * 10.0, 0.0, 1.0);
  return 1.0 - u_shadow_strength * (1.0 - lit) * fade;
}

void main() {
  vec4 base = v_color;
  if (u_use_texture > 0.5) base *= texture(u_texture, v_uv);
  vec3 n = normalize(v_normal);
  vec3 color = base.rgb;
  if (u_unlit < 0.5) {
    float diffuse = max(dot(n, u_to_light), 0.0);
    float shadow = diffuse > 0.0 ? ShadowFactor(n) : 1.0;
    vec3 ambient = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
    color = base.rgb * (ambient + u_light_color * diffuse * shadow);
  }
  if (u_fog.z > 0.5) {
    float d = distance(v_world, u_camera_position);
    float f = clamp((d - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
    color = mix(color, u_fog_color, f);
  }
  frag_color = vec4(color, base.a);
}
)";

// ---- Shadow depth ----------------------------------------------------------------------

const char* const kShadowVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in mat4 a_model;  // the instance's, as in the mesh program
uniform mat4 u_view_proj;
void main() { gl_Position = u_view_proj * (a_model * vec4(a_position, 1.0)); }
)";

// Depth comes from gl_Position, not from this constant colour. No texture or alpha is read and
// nothing is discarded, so a see-through surface fills the depth map like a solid one.
const char* const kShadowFragment = R"(
out vec4 frag_color;
void main() { frag_color = vec4(1.0); }
)";

// ---- Sky -------------------------------------------------------------------------------

const char* const kSkyVertex = R"(
uniform mat3 u_camera_rotation;  // camera to world
uniform vec2 u_tan_half;         // tangent of the half field of view, x and y (0: orthographic)
out vec3 v_dir;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  // The view ray is linear in screen position, so it interpolates exactly.
  v_dir = u_camera_rotation * vec3(p * u_tan_half, 1.0);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Kept cheap: a software rasteriser runs this for every background pixel.
const char* const kSkyFragment = R"(
in vec3 v_dir;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_bottom;
uniform vec3 u_to_light;
uniform vec3 u_sun_color;
uniform vec4 u_fog;  // start, end, on, unused
uniform vec3 u_fog_color;
out vec4 frag_color;
void main() {
  vec3 dir = normalize(v_dir);
  float up = dir.y;
  float t = up >= 0.0 ? sqrt(up) : sqrt(-up);
  vec3 color = mix(u_horizon, up >= 0.0 ? u_top : u_bottom, t);
  float sun = max(dot(dir, u_to_light), 0.0);
  float s2 = sun * sun, s4 = s2 * s2, s8 = s4 * s4;
  color += u_sun_color * (smoothstep(0.9990, 0.9996, sun) * 0.8 + s8 * s4 * 0.12);
  if (u_fog.z > 0.5) color = mix(u_fog_color, color, smoothstep(-0.02, 0.18, up));
  frag_color = vec4(color, 1.0);
}
)";

// ---- UI overlay, particles and trails, the copy of a view ------------------------------

// One program for every flat-coloured or textured triangle: the UI in pixels (the screen's
// orthographic mapping; its two-component positions read with z = 0), particles and trails
// (world-space quads built on the CPU each frame, lit and fogged per vertex there; the camera's
// view-projection) and the stretch of a view drawn offscreen to the window (positions in clip
// space, an identity transform). Every program Mesa links keeps about 1 MB.
const char* const kUiVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_transform;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_transform * vec4(a_position, 1.0);
}
)";

// The vertex colour tints in every mode. Mode 2 leaves its rgb alone and scales only alpha, so
// coverage 0.5 under alpha 0.6 gives 0.3. Mode 3 drops both alphas and writes 1, so that what an
// offscreen view left in its alpha channel cannot show in the copy. Any other value of u_mode acts
// like 0 and leaves the texture unread.
const char* const kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
// 0 colour only, 1 RGBA texture, 2 coverage mask in red, 3 opaque copy of a texture's colour
uniform int u_mode;
out vec4 frag_color;
void main() {
  vec4 c = v_color;
  if (u_mode == 1) c *= texture(u_texture, v_uv);
  else if (u_mode == 2) c.a *= texture(u_texture, v_uv).r;
  else if (u_mode == 3) c = vec4(c.rgb * texture(u_texture, v_uv).rgb, 1.0);
  frag_color = c;
}
)";

// ---- Full-screen passes ----------------------------------------------------------------

const char* const kFullscreenVertex = R"(
out vec2 v_uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A nine-tap Gaussian in five fetches: with linear filtering and u_step one texel long, the fetch
// at 1.3846 blends texels 1 and 2, and the one at 3.2308 blends texels 3 and 4. The weights,
// 0.227027 + 2 * 0.316216 + 2 * 0.070270, add up to 1 within rounding, so brightness is kept;
// change them together. One pass blurs along u_step only, so a round blur takes a second pass at
// right angles.
const char* const kBlurFragment = R"(
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_step;  // uv offset per tap
out vec4 frag_color;
void main() {
  vec3 c = texture(u_source, v_uv).rgb * 0.227027;
  c += texture(u_source, v_uv + u_step * 1.3846).rgb * 0.316216;
  c += texture(u_source, v_uv - u_step * 1.3846).rgb * 0.316216;
  c += texture(u_source, v_uv + u_step * 3.2308).rgb * 0.070270;
  c += texture(u_source, v_uv - u_step * 3.2308).rgb * 0.070270;
  frag_color = vec4(c, 1.0);
}
)";

// Averages samples spread evenly along a line centred on the pixel: u_samples of 5 puts t at -0.5,
// -0.25, 0, 0.25 and 0.5. u_samples has to be from 2 to 16, because the spacing divides by
// u_samples - 1 and the loop stops after 16 fetches while the sum is divided by u_samples. The z
// part of u_scale streaks along the line to the centre, from nothing there to 0.05 of the picture
// at the middle of a side for a scale of 1.
const char* const kMotionBlurFragment = R"(
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec3 u_scale;  // sideways, upward, toward the centre
uniform int u_samples;
out vec4 frag_color;
void main() {
  vec2 blur = u_scale.xy * 0.05 + (v_uv - 0.5) * u_scale.z * 0.1;
  vec3 c = vec3(0.0);
  for (int i = 0; i < 16; ++i) {
    if (i >= u_samples) break;
    float t = float(i) / float(u_samples - 1) - 0.5;
    c += texture(u_source, v_uv + blur * t).rgb;
  }
  frag_color = vec4(c / float(u_samples), 1.0);
}
)";

// Blurs along an edge, found from the brightness of the four diagonal neighbours. For 1, 1 on one
// side and 0, 0 on the other, dir is (-2, 0), reduce is 0.0625, and the scaled -32 is clamped to
// -8 texels; a then reads 1.33 texels either way and b adds taps at 4. If b's brightness leaves
// the range of the five first samples, the outer taps have reached something else and a is used.
// reduce stays at or above 1/128, so a flat area does not divide by zero and keeps its colour.
const char* const kFxaaFragment = R"(
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_texel;
out vec4 frag_color;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  vec3 nw = texture(u_source, v_uv + vec2(-1.0, -1.0) * u_texel).rgb;
  vec3 ne = texture(u_source, v_uv + vec2(1.0, -1.0) * u_texel).rgb;
  vec3 sw = texture(u_source, v_uv + vec2(-1.0, 1.0) * u_texel).rgb;
  vec3 se = texture(u_source, v_uv + vec2(1.0, 1.0) * u_texel).rgb;
  vec3 m = texture(u_source, v_uv).rgb;
  float l_nw = Luma(nw), l_ne = Luma(ne), l_sw = Luma(sw), l_se = Luma(se), l_m = Luma(m);
  float l_min = min(l_m, min(min(l_nw, l_ne), min(l_sw, l_se)));
  float l_max = max(l_m, max(max(l_nw, l_ne), max(l_sw, l_se)));
  vec2 dir = vec2(-((l_nw + l_ne) - (l_sw + l_se)), (l_nw + l_sw) - (l_ne + l_se));
  float reduce = max((l_nw + l_ne + l_sw + l_se) * 0.25 * 0.125, 1.0 / 128.0);
  float rcp_min = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * rcp_min, vec2(-8.0), vec2(8.0)) * u_texel;
  vec3 a = 0.5 * (texture(u_source, v_uv + dir * (1.0 / 3.0 - 0.5)).rgb +
                  texture(u_source, v_uv + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(u_source, v_uv - dir * 0.5).rgb +
                             texture(u_source, v_uv + dir * 0.5).rgb);
  float l_b = Luma(b);
  frag_color = vec4((l_b < l_min || l_b > l_max) ? a : b, 1.0);
}
)";

}  // namespace engine::render::shaders
