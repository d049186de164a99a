package com.corvane.voralis.kelo;

/** The client API's entry: start and end the API, and connect to an application. */
public final class KeloFactory {
    static {
        NativeLibrary.load();
    }

    private KeloFactory() {}

    /** Starts the API; call it before anything else of the client API. */
    public static void initialize() throws KeloException {
        nativeInitialize();
    }

    /** Ends the API: its connections are closed. */
    public static void uninitialize() throws KeloException {
        nativeUninitialize();
    }

    /** Connects to the application through the configured director; the callback may be null. */
    public static KeloConnection connect(String applicationName, ConnectionSecurityCallback callback)
            throws KeloException {
        startPoolFor(callback);
        return nativeConnect(applicationName, callback);
    }

    /** Connects to the application through the director of the cluster URL. */
    public static KeloConnection connect(String clusterURL, String applicationName, ConnectionSecurityCallback callback)
            throws KeloException {
        startPoolFor(callback);
        return nativeSelectiveConnect(clusterURL, applicationName, callback);
    }

    /** The pool whose workers answer credential requests. */
    public static final String SECURITY_POOL = "SecurityConnectionCallbackType";

    private static void startPoolFor(ConnectionSecurityCallback callback) throws KeloException {
        if (callback != null) KeloCallbackThreadPool.getPool(SECURITY_POOL, 1);
    }

    private static native void nativeInitialize() throws KeloException;

    private static native void nativeUninitialize() throws KeloException;

    private static native KeloConnection nativeConnect(String applicationName, ConnectionSecurityCallback callback)
            throws KeloException;

    private static native KeloConnection nativeSelectiveConnect(
            String clusterURL, String applicationName, ConnectionSecurityCallback callback) throws KeloException;
}
