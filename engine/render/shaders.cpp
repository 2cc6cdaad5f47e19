#include "engine/render/shaders.h"

namespace engine::render::shaders {

const char* ShaderHeader(bool gles) {
  return gles ? "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n"
              : "#version 330 core\n";
}

// ---- Lit meshes ------------------------------------------------------------------------

// Meshes are drawn instanced: each instance's pose and material colour come from the
// Instances block (std140; the C++ twin is GpuInstance), indexed by gl_InstanceID from the
// start of the range bound for the draw. MAX_INSTANCES is defined in front of the source.
// The mesh program is also built without INSTANCED, with the same values as plain uniforms,
// for meshes drawn once: a software rasteriser reads a block indexed by the instance one
// vertex at a time, and the big meshes of a track are drawn once each.
const char* const kInstanceBlock = R"(
struct Instance {
  mat4 model;
  mat3 normal_matrix;
  vec4 color;
  vec4 uv_transform;  // scale xy, offset zw
};
// Nine rows a instance, in Instance's std140 layout. The block holds a plain array: a driver
// lists every member of every element of an array of structs as a uniform of its own, which
// costs megabytes of bookkeeping for a block of hundreds of instances.
layout(std140) uniform Instances { vec4 u_instance_rows[MAX_INSTANCES * 9]; };
Instance InstanceAt(int i) {
  int r = i * 9;
  return Instance(mat4(u_instance_rows[r], u_instance_rows[r + 1], u_instance_rows[r + 2],
                       u_instance_rows[r + 3]),
                  mat3(u_instance_rows[r + 4].xyz, u_instance_rows[r + 5].xyz,
                       u_instance_rows[r + 6].xyz),
                  u_instance_rows[r + 7], u_instance_rows[r + 8]);
}
)";

const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_view_proj;
uniform mat4 u_light_view_proj;
uniform float u_use_vertex_color;
#ifdef INSTANCED
#define INSTANCE InstanceAt(gl_InstanceID)
#else
struct Instance {
  mat4 model;
  mat3 normal_matrix;
  vec4 color;
  vec4 uv_transform;
};
uniform Instance u_instance;
#define INSTANCE u_instance
#endif
out vec3 v_world;
flat out vec3 v_normal;
out vec2 v_uv;
flat out vec4 v_color;
out vec4 v_light_clip;
void main() {
  vec4 world = INSTANCE.model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = INSTANCE.normal_matrix * a_normal;
  v_uv = a_uv * INSTANCE.uv_transform.xy + INSTANCE.uv_transform.zw;
  v_color = u_use_vertex_color > 0.5 ? INSTANCE.color * a_color : INSTANCE.color;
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
uniform mat4 u_view_proj;
#ifdef INSTANCED
#define MODEL InstanceAt(gl_InstanceID).model
#else
uniform mat4 u_model;
#define MODEL u_model
#endif
void main() { gl_Position = u_view_proj * (MODEL * vec4(a_position, 1.0)); }
)";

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

// ---- Particles and trails (world-space quads built on the CPU) -------------------------

const char* const kSpriteVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_world = a_position;
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

const char* const kSpriteFragment = R"(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform vec3 u_camera_position;
uniform vec4 u_fog;
uniform vec3 u_fog_color;
uniform vec3 u_light_tint;  // sprites take the scene's light level
out vec4 frag_color;
void main() {
  vec4 c = v_color * texture(u_texture, v_uv);
  c.rgb *= u_light_tint;
  if (u_fog.z > 0.5) {
    float d = distance(v_world, u_camera_position);
    float f = clamp((d - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
    c.rgb = mix(c.rgb, u_fog_color, f);
    c.a *= 1.0 - f * 0.5;
  }
  frag_color = c;
}
)";

// ---- UI overlay ------------------------------------------------------------------------

const char* const kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0,
                     0.0, 1.0);
}
)";

const char* const kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_mode;  // 0 colour only, 1 RGBA texture, 2 coverage mask in red
out vec4 frag_color;
void main() {
  vec4 c = v_color;
  if (u_mode == 1) c *= texture(u_texture, v_uv);
  else if (u_mode == 2) c.a *= texture(u_texture, v_uv).r;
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

const char* const kCopyFragment = R"(
in vec2 v_uv;
uniform sampler2D u_source;
out vec4 frag_color;
void main() { frag_color = vec4(texture(u_source, v_uv).rgb, 1.0); }
)";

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
