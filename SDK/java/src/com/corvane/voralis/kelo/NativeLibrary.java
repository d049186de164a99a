package com.corvane.voralis.kelo;

import java.lang.ref.Cleaner;

/** The one place that loads the native library, and the cleaner that gives native references back. */
final class NativeLibrary {
    static final String NAME = "jnativekeloapi";
    static final Cleaner CLEANER;

    static {
        System.loadLibrary(NAME);
        CLEANER = Cleaner.create();
    }

    private NativeLibrary() {}

    /** Loads the library, once; every class with natives calls this from its static initialiser. */
    static void load() {}
}
