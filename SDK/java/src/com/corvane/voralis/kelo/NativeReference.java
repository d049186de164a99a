package com.corvane.voralis.kelo;

import java.lang.ref.Cleaner;
import java.util.function.LongConsumer;

/**
 * The counted native reference a Java object stands for: given back once, through the
 * class's release native, when the object becomes unreachable. An object that does not own
 * its reference gives nothing back.
 */
final class NativeReference {
    private NativeReference() {}

    /** Registers the release of the handle's reference for when owner becomes unreachable. */
    static void register(Object owner, long handle, boolean ownsReference, LongConsumer release) {
        if (!ownsReference || handle == 0) return;
        // The action must not reach owner, or owner would never become unreachable.
        Cleaner.Cleanable unused = NativeLibrary.CLEANER.register(owner, () -> release.accept(handle));
    }
}
