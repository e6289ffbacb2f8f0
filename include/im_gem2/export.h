/* Export and linkage macros shared by every public header of libim_gem2. */
#ifndef IM_GEM2_EXPORT_H
#define IM_GEM2_EXPORT_H

#define IMG_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define IMG_BEGIN_DECLS extern "C" {
#define IMG_END_DECLS }
#else
#define IMG_BEGIN_DECLS
#define IMG_END_DECLS
#endif

#endif
