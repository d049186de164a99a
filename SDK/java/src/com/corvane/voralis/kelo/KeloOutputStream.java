package com.corvane.voralis.kelo;

/** Writes typed items into a native output stream; each write appends one item (two for texts and arrays). */
public class KeloOutputStream {
    static {
        NativeLibrary.load();
    }

    private final long handle;

    public KeloOutputStream(long handle, boolean ownsReference) {
        this.handle = handle;
        NativeReference.register(this, handle, ownsReference, KeloOutputStream::nativeFinalize);
    }

    public void writeInt(int value) throws KeloException {
        nativeWrite(handle, value);
    }

    public void writeLong(long value) throws KeloException {
        nativeWrite(handle, value);
    }

    public void writeShort(short value) throws KeloException {
        nativeWrite(handle, value);
    }

    public void writeFloat(float value) throws KeloException {
        nativeWrite(handle, value);
    }

    public void writeDouble(double value) throws KeloException {
        nativeWrite(handle, value);
    }

    public void writeBoolean(boolean value) throws KeloException {
        nativeWrite(handle, value);
    }

    /** Only the low 8 bits of the character travel. */
    public void writeChar(char value) throws KeloException {
        nativeWrite(handle, value);
    }

    /** Null travels as null; the text as UTF-8. */
    public void writeString(String value) throws KeloException {
        nativeWrite(handle, value);
    }

    /** The length bytes from offset; a null array travels as null whatever the length. */
    public void writeByteArray(byte[] data, int offset, int length) throws KeloException {
        nativeWriteBytes(handle, data, offset, length);
    }

    private static native void nativeWrite(long handle, int value);

    private static native void nativeWrite(long handle, long value);

    private static native void nativeWrite(long handle, short value);

    private static native void nativeWrite(long handle, float value);

    private static native void nativeWrite(long handle, double value);

    private static native void nativeWrite(long handle, boolean value);

    private static native void nativeWrite(long handle, char value);

    private static native void nativeWrite(long handle, String value);

    private static native void nativeWriteBytes(long handle, byte[] data, int offset, int length);

    private static native void nativeFinalize(long handle);
}
