package com.corvane.voralis.kelo;

/**
 * A failure of the API: the catalogue message id of the error as its code, and for an
 * application error raised by a service, the type the service gave it.
 */
public class KeloException extends Exception {
    private static final long serialVersionUID = 1L;

    private final int errorCode;
    private final String errorType;

    public KeloException(String message) {
        this(message, 0);
    }

    public KeloException(String message, int errorCode) {
        super(message);
        this.errorCode = errorCode;
        this.errorType = null;
    }

    public KeloException(String message, int errorCode, Exception cause) {
        super(message, cause);
        this.errorCode = errorCode;
        this.errorType = null;
    }

    public KeloException(String message, int errorCode, String errorType) {
        super(message);
        this.errorCode = errorCode;
        this.errorType = errorType;
    }

    public int getErrorCode() {
        return errorCode;
    }

    /** The type an application error was raised with; null for the API's own errors. */
    public String getErrorType() {
        return errorType;
    }

    /** True when the service asked for its own debug action on this error. */
    public boolean isCustomizedDebugActionApplied() {
        return false;
    }
}
