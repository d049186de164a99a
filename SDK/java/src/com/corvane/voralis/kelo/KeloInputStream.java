package com.corvane.voralis.kelo;

/** Reads typed items from a native input stream, in the order they were written. */
public class KeloInputStream {
    static {
        NativeLibrary.load();
    }

    private final long handle;

    public KeloInputStream(long handle, boolean ownsReference) {
        this.handle = handle;
        NativeReference.register(this, handle, ownsReference, KeloInputStream::nativeFinalize);
    }

    public int readInt() throws KeloException {
        return nativeReadInt(handle);
    }

    public long readLong() throws KeloException {
        return nativeReadLong(handle);
    }

    public short readShort() throws KeloException {
        return nativeReadShort(handle);
    }

    public float readFloat() throws KeloException {
        return nativeReadFloat(handle);
    }

    public double readDouble() throws KeloException {
        return nativeReadDouble(handle);
    }

    public boolean readBoolean() throws KeloException {
        return nativeReadBoolean(handle);
    }

    /** The stored byte widened with its sign: 0xE9 reads as U+FFE9. */
    public char readChar() throws KeloException {
        return nativeReadChar(handle);
    }

    public String readString() throws KeloException {
        return nativeReadString(handle);
    }

    public byte[] readByteArray() throws KeloException {
        return nativeReadByteArray(handle);
    }

    private static native int nativeReadInt(long handle);

    private static native long nativeReadLong(long handle);

    private static native short nativeReadShort(long handle);

    private static native float nativeReadFloat(long handle);

    private static native double nativeReadDouble(long handle);

    private static native boolean nativeReadBoolean(long handle);

    private static native char nativeReadChar(long handle);

    private static native String nativeReadString(long handle);

    private static native byte[] nativeReadByteArray(long handle);

    private static native void nativeFinalize(long handle);
}
