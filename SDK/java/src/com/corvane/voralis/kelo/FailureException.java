package com.corvane.voralis.kelo;

/** Thrown by a service callback for a failure the service recovers from. */
public class FailureException extends KeloException {
    private static final long serialVersionUID = 1L;

    public FailureException(String message) {
        super(message);
    }

    public FailureException(String message, int errorCode) {
        super(message, errorCode);
    }
}
