/*
 * Adds the generator, three section kinds and two components that answer the section-started
 * notice to the global registry. LevelSection is absent because it is abstract and cannot be
 * created itself.
 */
#include "endless/level/register.h"

#include "endless/level/constant_section.h"
#include "endless/level/level_manager.h"
#include "endless/level/random_section.h"
#include "endless/level/section_message.h"
#include "endless/level/section_sequence.h"
#include "endless/level/speed_increaser.h"
#include "engine/core/registry.h"

namespace endless::level {

void RegisterComponents() {
  auto& r = engine::Registry::Global();
  r.Add<LevelManager>();
  r.Add<ConstantSection>();
  r.Add<RandomSection>();
  r.Add<SectionSequence>();
  r.Add<SectionMessage>();
  r.Add<SpeedIncreaser>();
}

}  // namespace endless::level
