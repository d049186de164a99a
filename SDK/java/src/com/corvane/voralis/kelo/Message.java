package com.corvane.voralis.kelo;

/**
 * A user message: writes its members into a stream and reads them back in the same order.
 * The native side calls serialize and deserialize with a stream handle.
 */
public abstract class Message {
    public abstract void onSerialize(KeloOutputStream stream) throws KeloException;

    public abstract void onDeserialize(KeloInputStream stream) throws KeloException;

    /** Writes this message into the native output stream of the handle. */
    public void serialize(long handle, boolean ownsReference) throws KeloException {
        onSerialize(new KeloOutputStream(handle, ownsReference));
    }

    /** Reads this message from the native input stream of the handle. */
    public void deserialize(long handle, boolean ownsReference) throws KeloException {
        onDeserialize(new KeloInputStream(handle, ownsReference));
    }
}
