package com.example.quotes;

import com.corvane.voralis.kelo.KeloException;
import com.corvane.voralis.kelo.KeloTaskContext;

/**
 * The generated service as a user extends it for the generated message: each
 * task's Quote is read into a new object and written back as its output, so
 * every member passes the generated deserialisation and serialisation here.
 */
public class QuoteEchoService extends QuoteService {
    @Override
    public void invoke(KeloTaskContext context) throws KeloException {
        Quote quote = new Quote();
        quote.setleg(new Leg());
        context.populateTaskInput(quote);
        context.setTaskOutput(quote);
    }

    public static void main(String[] args) {
        QuoteEchoService service = new QuoteEchoService();
        try {
            service.run();
        } catch (KeloException e) {
            System.err.println("Error: " + e.getMessage());
            System.exit(1);
        }
    }
}
