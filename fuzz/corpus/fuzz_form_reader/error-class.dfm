object FuzzForm: TFuzzForm
  object X: TNoSuchClass
  end
end
