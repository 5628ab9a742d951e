object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
  end
end
