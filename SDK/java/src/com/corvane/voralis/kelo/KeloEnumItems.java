package com.corvane.voralis.kelo;

/** An enumeration of task results, by its native handle. */
public class KeloEnumItems {
    private final long handle;
    private final boolean ownsReference;

    public KeloEnumItems(long handle, boolean ownsReference) {
        this.handle = handle;
        this.ownsReference = ownsReference;
    }

    long handle() {
        return handle;
    }

    boolean ownsReference() {
        return ownsReference;
    }
}
