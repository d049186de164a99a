package com.corvane.voralis.kelo;

/**
 * A service written in Java: subclass it, override the calls the service needs, and call
 * run(). The service driver's calls arrive one at a time on a worker thread of the
 * "ServiceType" pool; interruptService on the "InterruptServiceType" pool, possibly while
 * another call runs. A call signals failure by throwing FailureException (recoverable) or
 * FatalException.
 */
public abstract class ServiceContainer {
    static {
        NativeLibrary.load();
    }

    public static final String SERVICE_POOL = "ServiceType";
    public static final String INTERRUPT_POOL = "InterruptServiceType";

    /** Runs the service until the instance manager ends it; throws when the driver failed. */
    public void run() throws KeloException {
        KeloCallbackThreadPool.getPool(SERVICE_POOL, 1);
        KeloCallbackThreadPool.getPool(INTERRUPT_POOL, 1);
        nativeRun(0);
    }

    public void createService(KeloServiceContext context) throws KeloException {}

    public void destroyService() throws KeloException {}

    public void bind(KeloSessionContext context) throws KeloException {}

    public void unbind() throws KeloException {}

    public void invoke(KeloTaskContext context) throws KeloException {}

    /** The context's getLastInterruptEvent says which interrupt came. */
    public void interruptService(KeloServiceContext context) throws KeloException {}

    /** Stores the message as the calling thread's last error, with the code of the exception class. */
    protected void attachErrorToThread(String message, Class<?> exceptionClass) {
        nativeAttachErrorToThread(message, exceptionClass);
    }

    // Called by the native side with the driver's context handles.
    private void createService(long handle) throws KeloException {
        KeloServiceContext context = new KeloServiceContext(handle);
        try {
            createService(context);
        } finally {
            context.finish(false);
        }
    }

    private void bind(long handle) throws KeloException {
        KeloSessionContext context = new KeloSessionContext(handle);
        try {
            bind(context);
        } finally {
            context.invalidate();
        }
    }

    private void invoke(long handle) throws KeloException {
        KeloTaskContext context = new KeloTaskContext(handle);
        try {
            invoke(context);
        } finally {
            context.invalidate();
        }
    }

    private void interruptService(long handle) throws KeloException {
        // The interrupt's context carries a reference of its own.
        KeloServiceContext context = new KeloServiceContext(handle);
        try {
            interruptService(context);
        } finally {
            context.finish(true);
        }
    }

    private native int nativeRun(int reserved) throws KeloException;

    private native void nativeAttachErrorToThread(String message, Class<?> exceptionClass);
}
