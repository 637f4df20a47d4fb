// Pivex: a two-dimensional rigid-body physics engine. Include this header to get
// the whole public interface.
#ifndef PIVEX_H
#define PIVEX_H

#include "common/pvSettings.h"
#include "common/pvMath.h"
#include "common/pvBlockAllocator.h"
#include "common/pvStackAllocator.h"
#include "common/pvTimer.h"
#include "common/pvDraw.h"

#include "collision/pvAABB.h"
#include "collision/pvCollision.h"
#include "collision/pvDistance.h"
#include "collision/pvTimeOfImpact.h"
#include "collision/pvDynamicTree.h"
#include "collision/pvBroadPhase.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvPolygonShape.h"

#include "dynamics/pvTimeStep.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorldCallbacks.h"
#include "dynamics/pvWorld.h"
#include "dynamics/pvSnapshot.h"
#include "dynamics/contacts/pvContact.h"

#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvFrictionJoint.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvPulleyJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvRopeJoint.h"
#include "dynamics/joints/pvWeldJoint.h"
#include "dynamics/joints/pvWheelJoint.h"

#endif
