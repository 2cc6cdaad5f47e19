// ShowOnMobile: keeps its object only on phones and tablets. On the first activation of its
// object it switches the object off unless the screen is a mobile one (engine screen
// `mobile`, set by the platform, or --mobile on desktop), so on-screen driving controls do not
// cover the view where a keyboard or pad drives. Main thread only.
#pragma once

#include "engine/core/registry.h"

class ShowOnMobile : public engine::Component {
  ENGINE_COMPONENT(ShowOnMobile)
 public:
  // Deactivates the object when the screen is not mobile.
  void Awake() override;
};
