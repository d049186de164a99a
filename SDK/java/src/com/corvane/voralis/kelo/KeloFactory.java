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
        return nativeConnect(applicationName, callback);
    }

    /** Connects to the application through the director of the cluster URL. */
    public static KeloConnection connect(String clusterURL, String applicationName, ConnectionSecurityCallback callback)
            throws KeloException {
        return nativeSelectiveConnect(clusterURL, applicationName, callback);
    }

    private static native void nativeInitialize() throws KeloException;

    private static native void nativeUninitialize() throws KeloException;

    private static native KeloConnection nativeConnect(String applicationName, ConnectionSecurityCallback callback)
            throws KeloException;

    private static native KeloConnection nativeSelectiveConnect(
            String clusterURL, String applicationName, ConnectionSecurityCallback callback) throws KeloException;
}
