/*
 * Replaces each root mark in a text by that root's folder and keeps the result in a linked list
 * guarded by one mutex. A lookup scans the list under the lock and, when the text is new, resolves
 * it and puts an entry at the head. Entries are not changed after that.
 */
#include "cmake/buildpath/KeloBuildPath.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The only object that holds the roots' folders (a clone's build compiles it anew). */
static const char* const marks[] = {KELO_SOURCE_MARK, KELO_BUILD_MARK};
/* In the same order as the marks: the index from mark_at() serves both arrays. */
static const char* const roots[] = {KELO_SOURCE_ROOT, KELO_BUILD_ROOT};

/* Resolved texts are kept, not freed: callers hold the pointers for the process's life. */
struct resolved_path {
    struct resolved_path* next;
    char* rooted;
    char* path;
};
static struct resolved_path* resolved;
static pthread_mutex_t resolved_lock = PTHREAD_MUTEX_INITIALIZER;

static void* checked(void* block)
{
    if (!block) {
        fputs("kelo_build_path: out of memory\n", stderr);
        abort();
    }
    return block;
}

/* The mark that starts at text, or -1. */
static int mark_at(const char* text)
{
    for (int i = 0; i < 2; ++i)
        if (strncmp(text, marks[i], strlen(marks[i])) == 0)
            return i;
    return -1;
}

static char* resolve(const char* rooted)
{
    /* Two passes that must step alike: the first adds up the length, starting at 1 for the closing
       null, and the second writes exactly that much. */
    size_t size = 1;
    for (const char* p = rooted; *p;) {
        int mark = mark_at(p);
        size += mark < 0 ? 1 : strlen(roots[mark]);
        p += mark < 0 ? 1 : strlen(marks[mark]);
    }
    char* path = checked(malloc(size));
    char* out = path;
    for (const char* p = rooted; *p;) {
        int mark = mark_at(p);
        if (mark < 0) {
            *out++ = *p++;
            continue;
        }
        memcpy(out, roots[mark], strlen(roots[mark]));
        out += strlen(roots[mark]);
        p += strlen(marks[mark]);
    }
    *out = '\0';
    return path;
}

const char* kelo_build_path(const char* rooted)
{
    pthread_mutex_lock(&resolved_lock);
    struct resolved_path* entry = resolved;
    while (entry && strcmp(entry->rooted, rooted) != 0)
        entry = entry->next;
    if (!entry) {
        entry = checked(malloc(sizeof *entry));
        entry->rooted = checked(strdup(rooted));
        entry->path = resolve(rooted);
        entry->next = resolved;
        resolved = entry;
    }
    pthread_mutex_unlock(&resolved_lock);
    /* Read without the lock, which is fine for an entry that is neither changed nor freed. */
    return entry->path;
}
