// Calls of driver operations by slot, for the filter's own code (the bridge and the
// interpreter). A call through a missing driver, a missing table or a null slot is skipped
// and yields 0.
#pragma once

#include <cstdint>
#include <utility>

#include "im_gem2/driver.h"

namespace img::driver {

// The function-pointer type of each slot.
template <int Slot>
struct Operation;

// Specialises Operation for one slot. The primary template is only declared, so call with a slot
// that has no row below fails to compile instead of going through a guessed signature.
#define IMG_DRIVER_OPERATION(slot, type) \
  template <>                            \
  struct Operation<slot> {               \
    using Fn = type;                     \
  };
// Each row pairs a slot with the pointer type that call casts the table entry to. The compiler
// cannot check the pairing against the driver: a row with the wrong type still compiles and then
// calls with the wrong signature. A second row for the same slot is a redefinition error. An
// operation used through call must return something that converts to int32_t.
IMG_DRIVER_OPERATION(DRV_BEGIN_PICTURE, DrvBeginPictureFn)
IMG_DRIVER_OPERATION(DRV_BEGIN_PICTURE_BODY, DrvBeginPictureBodyFn)
IMG_DRIVER_OPERATION(DRV_END_PICTURE, DrvEndPictureFn)
IMG_DRIVER_OPERATION(DRV_VDC_TYPE, DrvVdcTypeFn)
IMG_DRIVER_OPERATION(DRV_INTEGER_PRECISION, DrvIntegerPrecisionFn)
IMG_DRIVER_OPERATION(DRV_INDEX_PRECISION, DrvIndexPrecisionFn)
IMG_DRIVER_OPERATION(DRV_COLOR_PRECISION, DrvColorPrecisionFn)
IMG_DRIVER_OPERATION(DRV_COLOR_INDEX_PRECISION, DrvColorIndexPrecisionFn)
IMG_DRIVER_OPERATION(DRV_FONT_LIST, DrvFontListFn)
IMG_DRIVER_OPERATION(DRV_SCALING_MODE, DrvScalingModeFn)
IMG_DRIVER_OPERATION(DRV_VDC_EXTENT, DrvVdcExtentFn)
IMG_DRIVER_OPERATION(DRV_BACKGROUND_COLOR, DrvBackgroundColorFn)
IMG_DRIVER_OPERATION(DRV_AUXILIARY_COLOR, DrvAuxiliaryColorFn)
IMG_DRIVER_OPERATION(DRV_TRANSPARENCY, DrvTransparencyFn)
IMG_DRIVER_OPERATION(DRV_POLYLINE, DrvPolylineFn)
IMG_DRIVER_OPERATION(DRV_POLYMARKER, DrvPolymarkerFn)
IMG_DRIVER_OPERATION(DRV_TEXT, DrvTextFn)
IMG_DRIVER_OPERATION(DRV_RESTRICTED_TEXT, DrvRestrictedTextFn)
IMG_DRIVER_OPERATION(DRV_POLYGON, DrvPolygonFn)
IMG_DRIVER_OPERATION(DRV_RECTANGLE, DrvRectangleFn)
IMG_DRIVER_OPERATION(DRV_CIRCLE, DrvCircleFn)
IMG_DRIVER_OPERATION(DRV_CIRCULAR_ARC_CENTRE, DrvCircularArcCentreFn)
IMG_DRIVER_OPERATION(DRV_CIRCULAR_ARC_CENTRE_CLOSE, DrvCircularArcCentreCloseFn)
IMG_DRIVER_OPERATION(DRV_ELLIPSE, DrvEllipseFn)
IMG_DRIVER_OPERATION(DRV_ELLIPTICAL_ARC, DrvEllipticalArcFn)
IMG_DRIVER_OPERATION(DRV_ELLIPTICAL_ARC_CLOSE, DrvEllipticalArcCloseFn)
IMG_DRIVER_OPERATION(DRV_ROUNDED_RECTANGLE, DrvRoundedRectangleFn)
IMG_DRIVER_OPERATION(DRV_LINE_TYPE, DrvLineTypeFn)
IMG_DRIVER_OPERATION(DRV_LINE_WIDTH, DrvLineWidthFn)
IMG_DRIVER_OPERATION(DRV_LINE_COLOR, DrvLineColorFn)
IMG_DRIVER_OPERATION(DRV_MARKER_TYPE, DrvMarkerTypeFn)
IMG_DRIVER_OPERATION(DRV_MARKER_SIZE, DrvMarkerSizeFn)
IMG_DRIVER_OPERATION(DRV_MARKER_COLOR, DrvMarkerColorFn)
IMG_DRIVER_OPERATION(DRV_TEXT_FONT_INDEX, DrvTextFontIndexFn)
IMG_DRIVER_OPERATION(DRV_TEXT_PRECISION, DrvTextPrecisionFn)
IMG_DRIVER_OPERATION(DRV_TEXT_COLOR, DrvTextColorFn)
IMG_DRIVER_OPERATION(DRV_CHARACTER_HEIGHT, DrvCharacterHeightFn)
IMG_DRIVER_OPERATION(DRV_CHARACTER_ORIENTATION, DrvCharacterOrientationFn)
IMG_DRIVER_OPERATION(DRV_TEXT_ALIGNMENT, DrvTextAlignmentFn)
IMG_DRIVER_OPERATION(DRV_INTERIOR_STYLE, DrvInteriorStyleFn)
IMG_DRIVER_OPERATION(DRV_FILL_COLOR, DrvFillColorFn)
IMG_DRIVER_OPERATION(DRV_HATCH_INDEX, DrvHatchIndexFn)
IMG_DRIVER_OPERATION(DRV_PATTERN_INDEX, DrvPatternIndexFn)
IMG_DRIVER_OPERATION(DRV_EDGE_TYPE, DrvEdgeTypeFn)
IMG_DRIVER_OPERATION(DRV_EDGE_WIDTH, DrvEdgeWidthFn)
IMG_DRIVER_OPERATION(DRV_EDGE_COLOR, DrvEdgeColorFn)
IMG_DRIVER_OPERATION(DRV_EDGE_VISIBILITY, DrvEdgeVisibilityFn)
IMG_DRIVER_OPERATION(DRV_PATTERN_TABLE, DrvPatternTableFn)
IMG_DRIVER_OPERATION(DRV_COLOR_TABLE, DrvColorTableFn)
IMG_DRIVER_OPERATION(DRV_UNDERLINE, DrvUnderlineFn)
IMG_DRIVER_OPERATION(DRV_SHADOW, DrvShadowFn)
IMG_DRIVER_OPERATION(DRV_OUTLINE, DrvOutlineFn)
IMG_DRIVER_OPERATION(DRV_EXTRA_ATTRIBUTE_1, DrvExtraAttribute1Fn)
IMG_DRIVER_OPERATION(DRV_EXTRA_ATTRIBUTE_2, DrvExtraAttribute2Fn)
IMG_DRIVER_OPERATION(DRV_LINE_END_STYLE, DrvLineEndStyleFn)
IMG_DRIVER_OPERATION(DRV_INQUIRE_ERROR, DrvInquireErrorFn)
IMG_DRIVER_OPERATION(DRV_RESET_ERROR, DrvResetErrorFn)
IMG_DRIVER_OPERATION(DRV_OPEN_WORKSTATION, DrvOpenWorkstationFn)
IMG_DRIVER_OPERATION(DRV_ACTIVATE_WORKSTATION, DrvActivateWorkstationFn)
IMG_DRIVER_OPERATION(DRV_DEACTIVATE_WORKSTATION, DrvDeactivateWorkstationFn)
IMG_DRIVER_OPERATION(DRV_CLOSE_WORKSTATION, DrvCloseWorkstationFn)
IMG_DRIVER_OPERATION(DRV_CLOSE_DRIVER, DrvCloseDriverFn)
IMG_DRIVER_OPERATION(DRV_DEVICE_VIEWPORT, DrvDeviceViewportFn)
IMG_DRIVER_OPERATION(DRV_HOST_TEXTS, DrvHostTextsFn)
#undef IMG_DRIVER_OPERATION

// Calls the operation in `Slot` of the driver with its context first; 0 when skipped.
template <int Slot, typename... Args>
int32_t call(const DriverHandle *driver, Args &&...args) {
  // Bounds the slot number at compile time, which leaves the lookup in the table without a
  // run-time check.
  static_assert(Slot >= 0 && Slot < DRV_TABLE_SIZE);
  // The 0 of a skipped call looks the same as a 0 the operation itself returned. A caller that
  // must tell them apart tests the driver first, as CloseDevice does.
  if (driver == nullptr || driver->table == nullptr) return 0;
  void *entry = driver->table[Slot];
  // A skipped operation leaves its output arguments as they were, so callers set them beforehand.
  // cgierror starts its flag at 0 for this reason, and a driver without DRV_INQUIRE_ERROR reads as
  // having no error.
  if (entry == nullptr) return 0;
  // The table holds untyped pointers; the slot number alone decides the signature used here.
  auto operation = reinterpret_cast<typename Operation<Slot>::Fn>(entry);
  // The argument types are deduced from the caller and converted to the operation's parameters
  // only here. A literal 0 therefore arrives as an int and cannot stand for a null pointer; pass
  // nullptr or a typed pointer instead.
  return operation(driver->context, std::forward<Args>(args)...);
}

// The same through the instance's driver handle.
template <int Slot, typename... Args>
int32_t call(const FilterInstance *instance, Args &&...args) {
  // A null instance becomes a null driver, which the overload above turns into a skipped call, so
  // the null rules stay in one place. The type of the first argument picks the overload: CloseGDSF
  // passes a handle, while the picture and status functions pass an instance.
  return call<Slot>(instance == nullptr ? nullptr : instance->driver, std::forward<Args>(args)...);
}

}  // namespace img::driver
