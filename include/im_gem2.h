/* Umbrella header: the whole public C interface of libim_gem2. */
#ifndef IM_GEM2_H
#define IM_GEM2_H

#include "im_gem2/export.h"
#include "im_gem2/platform.h"
#include "im_gem2/filter.h"
#include "im_gem2/tavio.h"
#include "im_gem2/storage.h"
#include "im_gem2/profile.h"
#include "im_gem2/sharedlib.h"
#include "im_gem2/driver_abi.h"
#include "im_gem2/driver.h"
#include "im_gem2/gem.h"

#endif
