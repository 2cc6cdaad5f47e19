/*
 * Puts the render layer's asset kinds and component types into shared global registries rather
 * than into one engine, so the call takes no engine. A new component type of this layer needs its
 * own Add line here.
 */
#include "engine/render/register_components.h"

#include "engine/core/registry.h"
#include "engine/render/components.h"
#include "engine/render/effects.h"
#include "engine/render/generated_mesh.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"

namespace engine::render {

void RegisterComponents() {
  RegisterMeshAssets();
  RegisterTextureAssets();
  Registry& r = Registry::Global();
  r.Add<MeshRenderer>();
  r.Add<Camera>();
  r.Add<Light>();
  r.Add<RenderSettings>();
  r.Add<BlurEffect>();
  r.Add<MotionBlurEffect>();
  r.Add<Antialiasing>();
  r.Add<ParticleSystem>();
  r.Add<TrailRenderer>();
  r.Add<RibbonMesh>();
  r.Add<TerrainMesh>();
}

}  // namespace engine::render
