package com.corvane.voralis.kelo;

import java.lang.ref.Cleaner;

/** A connection to an application; made by KeloFactory.connect. */
public class KeloConnection implements AutoCloseable {
    static {
        NativeLibrary.load();
    }

    private final long handle;
    private final NativeOwner owner;
    private final Cleaner.Cleanable cleanable;
    private boolean closed;

    public KeloConnection(long handle, boolean ownsReference, long callbackHandle, boolean ownsCallback) {
        this.handle = handle;
        this.owner = new NativeOwner(handle, ownsReference, callbackHandle, ownsCallback, KeloConnection::nativeClose,
                KeloConnection::nativeFinalize, KeloConnection::nativeFreeCallback);
        this.cleanable = NativeLibrary.CLEANER.register(this, owner);
    }

    /** The pool whose workers run session callbacks. */
    public static final String SESSION_POOL = "SessionCallbackType";

    private static void startPoolFor(SessionCallback callback) throws KeloException {
        if (callback != null) KeloCallbackThreadPool.getPool(SESSION_POOL, 1);
    }

    public String getId() throws KeloException {
        checkOpen();
        return nativeGetId(handle);
    }

    /** A new session of the type; commonData (may be null) travels to the service. */
    public KeloSession createSession(String sessionName, String sessionType, long flags, SessionCallback callback,
            Message commonData, SessionCreationAttributes attributes) throws KeloException {
        checkOpen();
        startPoolFor(callback);
        return nativeCreateSession(handle, sessionName, sessionType, flags, callback, commonData,
                SessionCreationAttributes.handleOf(attributes));
    }

    /** A new session whose common data are bytes (may be null). */
    public KeloSession createSession(String sessionName, String sessionType, long flags, SessionCallback callback,
            byte[] commonData, SessionCreationAttributes attributes) throws KeloException {
        checkOpen();
        startPoolFor(callback);
        return nativeCreateSessionSerializable(handle, sessionName, sessionType, flags, callback, commonData,
                SessionCreationAttributes.handleOf(attributes));
    }

    /** Attaches an existing session by its id. */
    public KeloSession openSession(String sessionId, long flags, SessionCallback callback) throws KeloException {
        checkOpen();
        startPoolFor(callback);
        return nativeOpenSession(handle, sessionId, flags, callback);
    }

    /** Closes the connection and gives its native reference and callback back. */
    @Override
    public void close() throws KeloException {
        synchronized (this) {
            if (closed) return;
        }
        // A close kelobase refuses leaves the object open.
        nativeClose(handle);
        synchronized (this) {
            closed = true;
        }
        owner.markClosed();
        cleanable.clean();
    }

    private synchronized void checkOpen() throws KeloException {
        if (closed) throw new KeloException("The connection is closed.", 20021);
    }

    private static native String nativeGetId(long handle) throws KeloException;

    private static native void nativeClose(long handle) throws KeloException;

    private static native KeloSession nativeCreateSession(long handle, String sessionName, String sessionType,
            long flags, SessionCallback callback, Message commonData, long attributes) throws KeloException;

    private static native KeloSession nativeCreateSessionSerializable(long handle, String sessionName,
            String sessionType, long flags, SessionCallback callback, byte[] commonData, long attributes)
            throws KeloException;

    private static native KeloSession nativeOpenSession(long handle, String sessionId, long flags,
            SessionCallback callback) throws KeloException;

    private static native void nativeFreeCallback(long callbackHandle);

    private static native void nativeFinalize(long handle);
}
