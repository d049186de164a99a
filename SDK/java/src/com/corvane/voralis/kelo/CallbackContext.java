package com.corvane.voralis.kelo;

/**
 * A context handed to one container method: its handle is the driver's and holds only
 * while that method runs; afterwards every call throws.
 */
abstract class CallbackContext {
    private final long handle;
    private volatile boolean valid = true;

    CallbackContext(long handle) {
        this.handle = handle;
    }

    final long handle() throws KeloException {
        if (!valid) throw new KeloException("The context is used after its callback returned.", 20021);
        return handle;
    }

    final void invalidate() {
        valid = false;
    }
}
