package com.corvane.voralis.kelo;

/** A KeloException that lacks the message-only constructor the natives look up. */
public class KeloException extends Exception {
    private static final long serialVersionUID = 1L;

    public KeloException(String message, int errorCode) {
        super(message);
    }

    public KeloException(String message, int errorCode, Exception cause) {
        super(message, cause);
    }

    public KeloException(String message, int errorCode, String errorType) {
        super(message);
    }

    public int getErrorCode() {
        return 0;
    }

    public String getErrorType() {
        return null;
    }

    public boolean isCustomizedDebugActionApplied() {
        return false;
    }
}
