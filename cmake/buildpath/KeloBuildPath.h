/* Paths into the source and build trees that tests and build-tree fallbacks name. The build
 * compiles them relative to the two roots and this resolves them at run time, so no object
 * depends on where a clone lies and a clone in another folder reuses the compiler cache. */
#ifndef KELO_BUILD_PATH_H
#define KELO_BUILD_PATH_H

#ifdef __cplusplus
extern "C" {
#endif

/* The text with every root mark replaced by its root's folder. The text returned lives as
 * long as the process; the same text in gives the same pointer out. */
__attribute__((visibility("hidden"))) const char* kelo_build_path(const char* rooted);

#ifdef __cplusplus
}
#endif

#endif
